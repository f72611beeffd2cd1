// The six layout-bar templates and their layout with the same gap rule as the window actions.
#include "core/LayoutTemplate.h"

#include "core/Geometry.h"

namespace halvorin {

const std::vector<LayoutTemplate>& LayoutTemplate::all() {
    // The same third constants as the thirds actions, so a template slot and
    // the matching action give the same frame.
    constexpr double third = Geometry::halfCycle[2];
    constexpr double twoThirds = Geometry::halfCycle[1];
    static const std::vector<LayoutTemplate> templates{
        {"Halves", {{0, 0, 0.5, 1}, {0.5, 0, 0.5, 1}}},
        {"60 / 40", {{0, 0, 0.6, 1}, {0.6, 0, 0.4, 1}}},
        {"Wide + Side", {{0, 0, twoThirds, 1}, {twoThirds, 0, third, 1}}},
        {"Thirds", {{0, 0, third, 1}, {third, 0, third, 1}, {twoThirds, 0, third, 1}}},
        {"Main + Stack", {{0, 0, 0.5, 1}, {0.5, 0, 0.5, 0.5}, {0.5, 0.5, 0.5, 0.5}}},
        // Quarters top-left, top-right, bottom-left, bottom-right.
        {"Grid", {{0, 0, 0.5, 0.5}, {0.5, 0, 0.5, 0.5}, {0, 0.5, 0.5, 0.5}, {0.5, 0.5, 0.5, 0.5}}},
    };
    return templates;
}

std::vector<Rect> LayoutTemplate::rects(const Rect& in, double gap) const {
    const double halfGap = gap * 0.5;
    const Rect inner = in.insetBy(halfGap, halfGap);
    const double w = inner.width();
    const double h = inner.height();
    std::vector<Rect> frames;
    frames.reserve(slots.size());
    for (const Rect& slot : slots) {
        const Rect cell{inner.minX() + slot.minX() * w, inner.minY() + slot.minY() * h, slot.width() * w,
                        slot.height() * h};
        frames.push_back(Geometry::integralFrame(cell.insetBy(halfGap, halfGap)));
    }
    return frames;
}

} // namespace halvorin
