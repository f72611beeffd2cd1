// The running applications and the desktop session's own settings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace halvorin::platform {

enum class ActivationPolicy { regular, accessory, prohibited };

struct RunningApplication {
    std::int32_t pid = 0;
    std::string bundleIdentifier; // empty when unknown
    std::string name;
    ActivationPolicy activationPolicy = ActivationPolicy::regular;
    bool hidden = false;
    bool operator==(const RunningApplication&) const = default;
};

class Workspace {
public:
    virtual ~Workspace() = default;
    // Running applications in the system's order.
    virtual std::vector<RunningApplication> runningApplications() = 0;
    virtual std::optional<RunningApplication> frontmostApplication() = 0;
    virtual std::int32_t ownPid() = 0;
    // The desktop asks for less motion: animations become direct moves.
    virtual bool reduceMotion() = 0;
    // The name of the desktop setting reduceMotion() reads, for texts that
    // point the user to it; empty where the desktop has none.
    virtual std::string reduceMotionSetting() { return {}; }
    virtual void beep() = 0;

    // The desktop's name for texts that name it: the session's own
    // (XDG_CURRENT_DESKTOP), else the window manager's; empty when unknown.
    virtual std::string desktopName() { return {}; }
    // The running window manager's own name ("Openbox"); empty with none.
    virtual std::string windowManagerName() { return {}; }
    // The display server and its release ("The X.Org Foundation 12101007").
    virtual std::string displayServer() { return {}; }
    // The kernel or system and its release ("Linux 6.1.0-18-amd64").
    virtual std::string operatingSystem() { return {}; }
    // The installed application's own name for a bundle identifier (a
    // desktop-file id); nothing when no such application is installed.
    virtual std::optional<std::string> applicationName(const std::string& bundleIdentifier) {
        (void)bundleIdentifier;
        return std::nullopt;
    }
};

} // namespace halvorin::platform
