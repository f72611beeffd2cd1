// STAND-IN for launching an application into a spot: the request is
// recorded and `place` is never called.
#pragma once

#include "core/Rect.h"
#include "engine/AXWindow.h"

#include <functional>
#include <string>

namespace halvorin::LaunchPlacer {

// Would open the application and hand its first new window to `place`.
void launch(const std::string& appURL, const std::string& bundleID, const std::string& name, const Rect& into,
            const std::function<void(const AXWindowRef&)>& place);

} // namespace halvorin::LaunchPlacer
