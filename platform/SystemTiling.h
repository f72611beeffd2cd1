// The desktop's own edge tiling: the window managers that tile a window
// dragged to a screen edge themselves, read and turned off through each
// one's own settings store.
#pragma once

#include <string>

namespace halvorin::platform {

class SystemTiling {
public:
    virtual ~SystemTiling() = default;
    // Whether the running window manager has an edge tiling of its own that
    // we know how to read and turn off. Where it has none, nothing about it
    // is shown or offered.
    virtual bool available() = 0;
    // Read afresh at each call; a value that cannot be read counts as on,
    // as the window managers' own defaults are on.
    virtual bool edgeDragOn() = 0;
    // Writes "off" to the settings store; nothing is read back, callers read
    // edgeDragOn() again.
    virtual void turnOff() = 0;
    // The window manager's own name for the texts ("Xfwm4", "KWin").
    virtual std::string windowManagerName() = 0;
    // Where in the desktop's settings the user turns it back on
    // ("Window Manager Tweaks › Accessibility"); empty when not known.
    virtual std::string settingsPlace() = 0;
};

// A desktop without an edge tiling of its own.
class NoSystemTiling final : public SystemTiling {
public:
    bool available() override { return false; }
    bool edgeDragOn() override { return false; }
    void turnOff() override {}
    std::string windowManagerName() override { return {}; }
    std::string settingsPlace() override { return {}; }
};

} // namespace halvorin::platform
