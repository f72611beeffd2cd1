// The server extensions that global input needs: XInput 2.2 for raw pointer
// events, XKB for keyboard state and mapping changes, XFixes for selection
// owners.
#pragma once

#include "platform/x11/Connection.h"

#include <cstdint>

namespace halvorin::x11 {

struct InputExtensions {
    std::uint8_t xinputOpcode = 0;    // 0: no XInput 2.2
    std::uint8_t xkbEventBase = 0;    // 0: no XKB
    std::uint8_t xfixesEventBase = 0; // 0: no XFixes 2
    bool xinput() const { return xinputOpcode != 0; }
    bool xkb() const { return xkbEventBase != 0; }
    bool xfixes() const { return xfixesEventBase != 0; }
};

// Announces the versions we speak (a server sends XI 2.1 raw events and
// XFixes selection events only to clients that did), turns XKB on for the
// connection with detectable auto-repeat, and selects the core keyboard's
// state, map and new-keyboard events on it. Extensions the server lacks
// stay absent.
InputExtensions enableInputExtensions(Connection& conn);

} // namespace halvorin::x11
