// The running EWMH window manager, if any, and what it supports (EWMH
// _NET_SUPPORTING_WM_CHECK and _NET_SUPPORTED). Cached until the window
// manager changes.
#pragma once

#include "platform/x11/Atoms.h"
#include "platform/x11/Connection.h"
#include "platform/x11/Events.h"

#include <cstdint>
#include <set>
#include <string>

namespace halvorin::x11 {

class WmSupport {
public:
    WmSupport(const Connection& conn, const Atoms& atoms) : m_conn(conn), m_atoms(atoms) {}

    // A window manager has a valid check window: the root's
    // _NET_SUPPORTING_WM_CHECK names a live window whose own property names itself.
    bool running();
    bool supports(xcb_atom_t atom);
    // The window manager's _NET_WM_NAME ("Openbox", "Xfwm4"); empty with none.
    std::string name();
    void onEvent(const Event& event);

private:
    void refresh();

    const Connection& m_conn;
    const Atoms& m_atoms;
    bool m_fresh = false;
    bool m_running = false;
    xcb_window_t m_check = XCB_WINDOW_NONE;
    std::set<std::uint32_t> m_supported;
    std::string m_name;
};

} // namespace halvorin::x11
