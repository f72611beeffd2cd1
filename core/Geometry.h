// Frame arithmetic: where an action puts a window, which drag zone the pointer is in, fitting, display mapping and
// splitting.
#pragma once

#include <array>
#include <optional>
#include <utility>

#include "core/Rect.h"
#include "core/WindowAction.h"

namespace halvorin::Geometry {

// Width fractions a repeated left or right half walks through, in order.
inline constexpr std::array<double, 3> halfCycle{0.5, 2.0 / 3.0, 1.0 / 3.0};

// How far (in points) the current frame may be from a cycle step and still count as on it.
inline constexpr double cycleTolerance = 3;

// Makes a computed frame integral by growing it outwards. A frame that is not
// finite becomes the null rectangle, so every frame these functions give is
// either whole numbers that can be sent to the display server or null.
Rect integralFrame(const Rect& r);

// The target frame of `action` inside `in` (top-left origin, y down), with
// `gap` points from the area's edges and between tiled neighbours. `current`
// is the window's frame; it drives the half-width cycle and `center`. Pass the
// zero rectangle to stop the cycle from advancing. Nothing for restore and the
// display moves; the null rectangle when the gap leaves no room.
std::optional<Rect> rect(WindowAction action, const Rect& in, const Rect& current, double gap);

// The action whose region a window dropped at `at` should take, for a pointer
// within `edge` points of an edge of `screenFrame`. Both are in screen space
// with the origin bottom-left and y up. Nothing away from the edges and in the
// middle of the bottom edge.
std::optional<WindowAction> snapZone(Point at, const Rect& screenFrame, double edge);

// A frame of `size` centred on `in`, pushed inside `within`, integral. A frame
// larger than `within` is aligned to its left or top edge and overflows the far one.
Rect fit(Size size, const Rect& in, const Rect& within);

// `frame`, taken relative to `from`, carried proportionally into `to`, limited
// to it and made integral. A source without area gives `frame` back unrounded.
Rect map(const Rect& frame, const Rect& from, const Rect& to);

// Two frames dividing `r` at `ratio` (the first frame's share), side by side
// when `vertical` (a vertical divider), stacked otherwise, with the gap rule of `rect`.
std::pair<Rect, Rect> split(const Rect& r, double ratio, bool vertical, double gap);

// True when minX, minY, width and height each differ by at most `tolerance`
// (inclusive). A NaN difference is never within tolerance.
bool approxEqual(const Rect& a, const Rect& b, double tolerance);

} // namespace halvorin::Geometry
