// Launching an application into a spot: its placeholder shows while it
// starts, and its first new standard window goes to the picker's `place`.
#pragma once

#include "core/Rect.h"
#include "engine/AXWindow.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace halvorin::LaunchPlacer {

// Searches for the new window: this many retries after the first search,
// kRetryDelay apart (about ten seconds in all).
inline constexpr int kAttempts = 50;
inline constexpr double kRetryDelay = 0.2;
// At this attempt (about four seconds in) one search also takes the
// windows that existed before, so an application that was already running
// and opens no new window is still placed.
inline constexpr int kUnexcludedAttempt = 30;

// What was launched: the windows of the started process, or of any running
// application with the launched id (a launcher script's child, or a program
// that hands the launch to its running instance), are its windows.
struct Launched {
    std::string bundleID;
    std::optional<std::int32_t> pid;
};

// The windows of the launched application, in the workspace's order of
// applications and each application's own order of windows.
std::vector<AXWindowRef> windowsOf(const Launched& launched);

// Opens the application with `bundleID` (installed at `appURL`) and, on
// the main queue, hands its first new standard unminimised window to
// `place`, at most once; never when the launch fails or no window comes.
// `name` is shown in the placeholder over `into` (Accessibility
// coordinates). Returns at once.
void launch(const std::string& appURL, const std::string& bundleID, const std::string& name, const Rect& into,
            const std::function<void(const AXWindowRef&)>& place);

// Makes the window the main one, raises it and activates its application.
void bringForward(const AXWindowRef& window);

} // namespace halvorin::LaunchPlacer
