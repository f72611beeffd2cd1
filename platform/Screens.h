// Displays: the ordered list (first = primary) in AppKit coordinates.
#pragma once

#include "core/Rect.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace halvorin::platform {

// One display. `frame` and `visibleFrame` are in AppKit coordinates: origin
// at the bottom-left of the primary display, y up. The visible frame leaves
// out the menu bar, docks and panels that reserve screen space.
struct Screen {
    std::uint32_t id = 0;
    Rect frame;
    Rect visibleFrame;
    double scale = 1;
    std::string name;
    friend bool operator==(const Screen& a, const Screen& b) { return a.id == b.id; }
};

class Screens {
public:
    virtual ~Screens() = default;
    // The displays in system order; the first is the primary display.
    virtual std::vector<Screen> screens() = 0;
    // The display that holds the keyboard focus; absent with no display.
    virtual std::optional<Screen> mainScreen() = 0;
};

} // namespace halvorin::platform
