// STAND-INS for the picker's services: the picker controller, the usage
// tracker, the application index and the capture warm-up. They record what
// the shell asks of them; the picker's own code replaces them.
#pragma once

#include "core/WindowAction.h"
#include "engine/AXWindow.h"
#include "platform/Screens.h"

#include <optional>

namespace halvorin {

class SnapPicker {
public:
    static SnapPicker& shared();
    // Shows the picker for the region of `action` on `display`.
    void show(WindowAction action, const platform::Screen& display, const AXWindowRef& excluding, bool force);
    // The switch-side picker over a window.
    void replace(const AXWindowRef& window);
    void dismiss(bool animated);
    bool isOpen() const { return m_open; }

private:
    bool m_open = false;
};

class UsageTracker {
public:
    static UsageTracker& shared();
    void start();
};

class AppIndex {
public:
    static AppIndex& shared();
    void refreshIfNeeded();
};

namespace CaptureWarmUp {
void run();
}

} // namespace halvorin
