// Notification centres: named notifications posted to observers, in order.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace halvorin::platform {

// Names of the notifications the program posts or observes.
namespace notification {
inline constexpr std::string_view kDidWake = "NSWorkspaceDidWakeNotification";
inline constexpr std::string_view kScreensDidWake = "NSWorkspaceScreensDidWakeNotification";
inline constexpr std::string_view kSessionDidBecomeActive = "NSWorkspaceSessionDidBecomeActiveNotification";
inline constexpr std::string_view kSessionDidResignActive = "NSWorkspaceSessionDidResignActiveNotification";
inline constexpr std::string_view kDidLaunchApplication = "NSWorkspaceDidLaunchApplicationNotification";
inline constexpr std::string_view kDidActivateApplication = "NSWorkspaceDidActivateApplicationNotification";
inline constexpr std::string_view kDidTerminateApplication = "NSWorkspaceDidTerminateApplicationNotification";
// A window closed (or was withdrawn by its client): "number" holds its
// window number, "pid" its process. What is kept per window can go.
inline constexpr std::string_view kWindowClosed = "HalvorinWindowClosed";
inline constexpr std::string_view kScreenIsUnlocked = "com.apple.screenIsUnlocked";
inline constexpr std::string_view kDidChangeScreenParameters = "NSApplicationDidChangeScreenParametersNotification";
// The settings file was changed by someone else and its values were taken
// in; "keys" holds the keys with new values, one per line.
inline constexpr std::string_view kSettingsChangedOutside = "HalvorinSettingsChangedOutside";
} // namespace notification

// What a notification carries: string values by key (a pid as text, say).
using UserInfo = std::map<std::string, std::string>;

class NotificationCenter {
public:
    using Observer = std::function<void(const UserInfo&)>;
    using Token = std::uint64_t;

    Token addObserver(std::string_view name, Observer observer);
    void removeObserver(Token token);
    // Calls the observers of `name` in the order they were added. Observers
    // added or removed while posting take effect from the next post.
    void post(std::string_view name, const UserInfo& info = {});

private:
    struct Entry {
        Token token;
        std::string name;
        Observer observer;
    };
    std::vector<Entry> m_entries;
    Token m_next = 1;
};

} // namespace halvorin::platform
