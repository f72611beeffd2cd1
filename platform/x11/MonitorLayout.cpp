// Plain geometry of monitors in root-window coordinates.
#include "platform/x11/MonitorLayout.h"

#include <algorithm>
#include <cmath>

namespace halvorin::x11 {

namespace {
// Works out which part of each monitor is free of reserved edges, and converts rectangles between
// root pixels and the program's coordinate spaces. Raw property values become Struts through
// fromPartial or fromFull, workAreaStrut adds what a published work area reserves beyond them, and
// workArea applies them all to one monitor. The functions keep no state. Property values are
// capped at 2^30 on the way in, so the int casts stay positive and the band sums below do not
// overflow.
int asInt(std::uint32_t v) { return static_cast<int>(std::min<std::uint32_t>(v, 1u << 30)); }
} // namespace

// Expects the four thicknesses, then a start and end pair per edge, in the order left, right, top,
// bottom. Fewer than 12 values give nothing; extra ones are ignored.
std::optional<Strut> Strut::fromPartial(const std::vector<std::uint32_t>& v) {
    if (v.size() < 12) return std::nullopt;
    Strut s;
    s.left = asInt(v[0]);
    s.right = asInt(v[1]);
    s.top = asInt(v[2]);
    s.bottom = asInt(v[3]);
    s.leftStartY = asInt(v[4]);
    s.leftEndY = asInt(v[5]);
    s.rightStartY = asInt(v[6]);
    s.rightEndY = asInt(v[7]);
    s.topStartX = asInt(v[8]);
    s.topEndX = asInt(v[9]);
    s.bottomStartX = asInt(v[10]);
    s.bottomEndX = asInt(v[11]);
    return s;
}

std::optional<Strut> Strut::fromFull(const std::vector<std::uint32_t>& v, int rootWidth, int rootHeight) {
    if (v.size() < 4) return std::nullopt;
    Strut s;
    s.left = asInt(v[0]);
    s.right = asInt(v[1]);
    s.top = asInt(v[2]);
    s.bottom = asInt(v[3]);
    // The ends are inclusive and the starts stay 0: a root 1080 high gives 0 to 1079.
    s.leftEndY = s.rightEndY = rootHeight - 1;
    s.topEndX = s.bottomEndX = rootWidth - 1;
    return s;
}

// On a 1920x1080 root, an area of 1920x1040 at 0,0 leaves 40 at the bottom. With no bottom strut
// of 40 or more the result is a strut with bottom 40; with one, it is absent.
std::optional<Strut> workAreaStrut(const RootRect& area, const std::vector<Strut>& struts, int rootWidth,
                                   int rootHeight) {
    const RootRect root{0, 0, rootWidth, rootHeight};
    // A work area outside the root is none a window manager meant.
    if (area.empty() || area.x < 0 || area.y < 0 || area.x + area.width > rootWidth ||
        area.y + area.height > rootHeight)
        return std::nullopt;
    Strut explained;
    for (const Strut& s : struts) {
        explained.left = std::max(explained.left, s.left);
        explained.right = std::max(explained.right, s.right);
        explained.top = std::max(explained.top, s.top);
        explained.bottom = std::max(explained.bottom, s.bottom);
    }
    const int left = area.x, top = area.y;
    const int right = root.width - (area.x + area.width), bottom = root.height - (area.y + area.height);
    Strut own;
    // Takes the whole distance, not the excess: 60 against an explained 40 gives 60, because
    // thickness is measured from the root's edge and workArea keeps the furthest band.
    own.left = left > explained.left ? left : 0;
    own.right = right > explained.right ? right : 0;
    own.top = top > explained.top ? top : 0;
    own.bottom = bottom > explained.bottom ? bottom : 0;
    if (own.left == 0 && own.right == 0 && own.top == 0 && own.bottom == 0) return std::nullopt;
    own.leftEndY = own.rightEndY = rootHeight - 1;
    own.topEndX = own.bottomEndX = rootWidth - 1;
    return own;
}

// Two 1920x1080 monitors side by side and a bottom strut of 40 spanning 0 to 1919: the band starts
// at y 1040 and overlaps only the left monitor, which ends up 1040 high while the right one keeps
// 1080.
RootRect workArea(const RootRect& monitor, const std::vector<Strut>& struts, int rootWidth, int rootHeight) {
    int left = monitor.x, top = monitor.y;
    int right = monitor.x + monitor.width, bottom = monitor.y + monitor.height;
    auto span = [](int start, int end) { return std::max(0, end - start + 1); };
    for (const Strut& s : struts) {
        if (s.left > 0) {
            RootRect band{0, s.leftStartY, s.left, span(s.leftStartY, s.leftEndY)};
            if (band.overlaps(monitor)) left = std::max(left, band.x + band.width);
        }
        if (s.right > 0) {
            RootRect band{rootWidth - s.right, s.rightStartY, s.right, span(s.rightStartY, s.rightEndY)};
            if (band.overlaps(monitor)) right = std::min(right, band.x);
        }
        if (s.top > 0) {
            RootRect band{s.topStartX, 0, span(s.topStartX, s.topEndX), s.top};
            if (band.overlaps(monitor)) top = std::max(top, band.y + band.height);
        }
        if (s.bottom > 0) {
            RootRect band{s.bottomStartX, rootHeight - s.bottom, span(s.bottomStartX, s.bottomEndX), s.bottom};
            if (band.overlaps(monitor)) bottom = std::min(bottom, band.y);
        }
    }
    // A left strut of 1960 meant for the second monitor also covers a first one spanning 0 to
    // 1920; left would pass right, so that monitor is returned whole.
    if (right <= left || bottom <= top) return monitor;
    return {left, top, right - left, bottom - top};
}

// The y passed on is the bottom edge counted upwards: with a 1080 high primary at 0,0, a rectangle
// at y 50 with height 200 gets 1080 - 250 = 830.
Rect toAppKit(const RootRect& r, const RootRect& primary) {
    return Rect(r.x - primary.x, primary.y + primary.height - (r.y + r.height), r.width, r.height);
}

Rect toAccessibility(const RootRect& r, const RootRect& primary) {
    return Rect(r.x - primary.x, r.y - primary.y, r.width, r.height);
}

RootRect fromAccessibility(const Rect& r, const RootRect& primary) {
    // Rounding edges instead of sizes keeps touching frames touching: x 10.4 with width 20.3 runs
    // from 10 to 31, so the width is 21, not 20.
    const double minX = std::round(r.minX()), minY = std::round(r.minY());
    const double maxX = std::round(r.maxX()), maxY = std::round(r.maxY());
    return {static_cast<int>(minX) + primary.x, static_cast<int>(minY) + primary.y, static_cast<int>(maxX - minX),
            static_cast<int>(maxY - minY)};
}

} // namespace halvorin::x11
