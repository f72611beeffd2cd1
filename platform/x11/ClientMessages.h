// Requests to the window manager: client messages sent to the root window
// (EWMH "Root Window Messages", ICCCM 4.1.4).
#pragma once

#include "platform/x11/Connection.h"

#include <array>
#include <cstdint>

namespace halvorin::x11 {

// EWMH source indication: we act for the user, like a pager or a tiler.
inline constexpr std::uint32_t kSourcePager = 2;

// Sends a 32-bit client message about `window` to the root window, where
// the window manager selects SubstructureRedirect; the event is built in a
// zeroed 32-byte buffer.
void sendToWindowManager(const Connection& conn, xcb_window_t window, xcb_atom_t type,
                         const std::array<std::uint32_t, 5>& data);

} // namespace halvorin::x11
