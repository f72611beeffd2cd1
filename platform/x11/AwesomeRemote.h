// awesome's own remote control (the D-Bus service awesome-client talks to),
// for what its EWMH handling does not do.
#pragma once

#include <xcb/xcb.h>

namespace halvorin::x11 {

// Asks awesome to give up the maximised state of the client `window`.
// awesome 4.3 merges the two _NET_WM_STATE maximise atoms into one request
// that can set the state but never clear it, and keeps a maximised client
// where it is whatever it is asked: only its own client object can be told.
// Returns whether awesome answered; false without its service on the bus.
bool awesomeUnmaximize(xcb_window_t window);

} // namespace halvorin::x11
