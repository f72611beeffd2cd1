// What the window picker shows now, in words the shell's tests compare: which region it fills, or that it switches a
// window.
#pragma once

#include "core/Geometry.h"
#include "core/WindowAction.h"
#include "engine/Display.h"
#include "engine/WindowManager.h"
#include "picker/SnapPicker.h"
#include "platform/Platform.h"

#include <optional>
#include <sstream>
#include <string>

namespace halvorin::test {

// Nothing while the picker is closed. "switch <area>" for the switch-side
// picker; otherwise "fill <action>" for the first action whose region on a
// display is the picker's area, or "fill <area>" when none is.
inline std::optional<std::string> openPicker() {
    auto& picker = SnapPicker::shared();
    if (!picker.panel() || !picker.model()) return std::nullopt;
    const Rect area = Display::flip(picker.panel()->frame());
    auto describe = [](const Rect& r) {
        std::ostringstream out;
        out << "(" << r.minX() << ", " << r.minY() << ", " << r.width() << ", " << r.height() << ")";
        return out.str();
    };
    if (picker.model()->title == SnapPicker::kSwitchTitle) return "switch " + describe(area);
    for (const auto& screen : platform::screens().screens())
        for (WindowAction action : allWindowActions())
            if (Geometry::rect(action, Display::flip(screen.visibleFrame), Rect::zero(), WindowManager::gap()) == area)
                return "fill " + std::string(rawValue(action));
    return "fill " + describe(area);
}

} // namespace halvorin::test
