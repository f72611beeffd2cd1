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
    virtual void beep() = 0;
};

} // namespace halvorin::platform
