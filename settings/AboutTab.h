// The About tab: the program's name, version and build, what it does, an
// update check where an update controller exists, and the way back into the
// welcome tour.
#pragma once

#include <string>

namespace halvorin {

class Updater;

namespace AboutTab {

inline constexpr const char* kName = "Halvorin";
inline constexpr const char* kTagline = "Snap a window to one side, then pick what fills the other.";
inline constexpr const char* kCheckForUpdates = "Check for Updates…";
inline constexpr const char* kShowWelcomeTour = "Show Welcome Tour";

// "Version <version> (<build>)", "?" for either part the build did not give.
std::string versionLine(const std::string& version, const std::string& build);
// The line for this build.
std::string versionLine();
// Whether the update check is offered: only with an update controller.
bool offersUpdateCheck();
// Asks the update controller to look for an update; nothing without one.
void checkForUpdates();
// Shows the welcome tour where it was left, finished or not; "welcomed"
// stays as it is.
void showWelcomeTour();

} // namespace AboutTab

} // namespace halvorin
