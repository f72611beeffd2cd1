// Whether a compositing manager runs: someone owns _NET_WM_CM_Sn for our
// screen (EWMH, "Compositing Managers"); followed through XFixes.
#pragma once

#include "platform/x11/Connection.h"
#include "platform/x11/Events.h"
#include "platform/x11/InputExtensions.h"

#include <functional>

namespace halvorin::x11 {

class Compositing {
public:
    // Interns the selection's name and, with XFixes, asks to hear of its
    // owner changes.
    Compositing(Connection& conn, InputExtensions extensions);

    // Asks the server who owns the selection now.
    bool composited();
    // Calls onChange with the new answer when the selection changes owner.
    void onEvent(const Event& event);
    std::function<void(bool composited)> onChange;

private:
    Connection& m_conn;
    xcb_atom_t m_selection = XCB_ATOM_NONE;
};

} // namespace halvorin::x11
