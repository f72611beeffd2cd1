// Whether a client window landed on a tile as far as its size hints allow:
// a terminal sizes in character cells, so its frame can only come near.
#pragma once

#include "e2e/support/XProbe.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace halvorin::e2e {

// A window's resize increments (ICCCM WM_NORMAL_HINTS), 1x1 when it has none.
inline Size resizeIncrement(xcb_connection_t* conn, xcb_window_t window) {
    auto* reply = xcb_get_property_reply(
        conn, xcb_get_property(conn, 0, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 0, 18), nullptr);
    Size inc{1, 1};
    if (reply && xcb_get_property_value_length(reply) >= 18 * 4) {
        auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        if ((v[0] & (1u << 6)) && v[9] > 0 && v[10] > 0) inc = Size{double(v[9]), double(v[10])};
    }
    std::free(reply);
    return inc;
}

// Waits until `window`'s outer frame is `tile` as far as its resize
// increments allow: the size short of the tile by less than one increment,
// the origin exact (or, when the window falls short by more than the
// engine's tolerance, centred on the tile by the landing correction).
inline ::testing::AssertionResult landsOn(XProbe& probe, xcb_window_t window, const Rect& tile,
                                          std::chrono::milliseconds timeout) {
    const Size inc = resizeIncrement(probe.connection(), window);
    auto fits = [&](const Rect& real) {
        auto axis = [](double origin, double length, double tileOrigin, double tileLength, double step) {
            if (length > tileLength + 1 || length <= tileLength - step - 1) return false;
            if (std::abs(tileLength - length) <= 12) return std::abs(origin - tileOrigin) <= 0.5;
            return std::abs((origin + length / 2) - (tileOrigin + tileLength / 2)) <= 1;
        };
        return axis(real.minX(), real.width(), tile.minX(), tile.width(), inc.width) &&
               axis(real.minY(), real.height(), tile.minY(), tile.height(), inc.height);
    };
    std::optional<Rect> seen;
    if (probe.waitFor([&] { return (seen = probe.outerFrame(window)) && fits(*seen); }, timeout))
        return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure() << "expected about " << tile << " (increments " << inc.width << "x"
                                                 << inc.height << "), the X server shows ";
    if (seen) return failure << *seen;
    return failure << "no window";
}

} // namespace halvorin::e2e
