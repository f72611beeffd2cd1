// Plain geometry of monitors in root-window coordinates: the space that
// struts reserve, and the conversions to the program's two coordinate spaces.
#pragma once

#include "core/Rect.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace halvorin::x11 {

// A rectangle in root-window pixels (origin top-left of the root, y down).
struct RootRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
    bool contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
    // Whether the two share a positive area.
    bool overlaps(const RootRect& o) const {
        return x < o.x + o.width && o.x < x + width && y < o.y + o.height && o.y < y + height;
    }
    friend bool operator==(const RootRect&, const RootRect&) = default;
};

// Space a client reserves along the root window's edges (EWMH
// _NET_WM_STRUT_PARTIAL): a thickness per edge, measured from the root's
// edge, and the span along that edge (first and last pixel).
struct Strut {
    int left = 0, right = 0, top = 0, bottom = 0;
    int leftStartY = 0, leftEndY = 0, rightStartY = 0, rightEndY = 0;
    int topStartX = 0, topEndX = 0, bottomStartX = 0, bottomEndX = 0;

    // From the 12 values of _NET_WM_STRUT_PARTIAL.
    static std::optional<Strut> fromPartial(const std::vector<std::uint32_t>& values);
    // From the 4 values of _NET_WM_STRUT, which span the whole edge.
    static std::optional<Strut> fromFull(const std::vector<std::uint32_t>& values, int rootWidth, int rootHeight);
};

// What the window manager's own panels reserve, which no client announces
// with a strut: how far the current desktop's work area (EWMH
// _NET_WORKAREA, one rectangle for the whole root) stays off each edge of
// the root where the struts of `struts` do not explain it, as a strut
// along the whole edge. Absent when the struts explain the work area.
std::optional<Strut> workAreaStrut(const RootRect& workArea, const std::vector<Strut>& struts, int rootWidth,
                                   int rootHeight);

// The part of `monitor` that the struts leave free. A strut counts for a
// monitor when its reserved band overlaps the monitor; it then pushes the
// monitor's edge on that side past the band. When nothing would be left,
// the whole monitor.
RootRect workArea(const RootRect& monitor, const std::vector<Strut>& struts, int rootWidth, int rootHeight);

// AppKit coordinates: origin at the bottom-left of the primary monitor, y up.
Rect toAppKit(const RootRect& r, const RootRect& primary);
// Accessibility coordinates: origin at the top-left of the primary monitor, y down.
Rect toAccessibility(const RootRect& r, const RootRect& primary);
// A frame in Accessibility coordinates as root pixels, edges rounded to the
// nearest pixel.
RootRect fromAccessibility(const Rect& r, const RootRect& primary);

} // namespace halvorin::x11
