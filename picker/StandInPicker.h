// STAND-INS for the picker's services that come later: the application
// index, launching an application into a spot, the screen-capture permission
// and the capture warm-up. They record what they are asked; their own code
// replaces them. The usage tracker is real and comes in from its own header,
// so the shell's include keeps working.
#pragma once

#include "core/Rect.h"
#include "engine/AXWindow.h"
#include "picker/UsageTracker.h"

#include <functional>
#include <string>
#include <vector>

namespace halvorin {

class AppIndex {
public:
    // One installed application the picker can launch.
    struct App {
        std::string url; // the application's desktop entry
        std::string bundleID;
        std::string name;
    };

    static AppIndex& shared();
    void refreshIfNeeded();

    // Empty until the scan of the application folders exists.
    std::vector<App> apps;
};

namespace LaunchPlacer {
// Would open the application and hand its first new window to `place`; the
// stand-in records the request and never calls `place`.
void launch(const std::string& appURL, const std::string& bundleID, const std::string& name, const Rect& into,
            std::function<void(const AXWindowRef&)> place);
} // namespace LaunchPlacer

namespace CapturePermission {
// Whether window previews may be captured. Allowed until the capture code
// says otherwise: nothing asks for a permission yet, and cards without a
// preview show their application's icon.
bool preflight();
// Asks the desktop for the permission.
void request();
// Tests stage the answer of preflight().
void setAllowed(bool allowed);
} // namespace CapturePermission

namespace CaptureWarmUp {
void run();
}

} // namespace halvorin
