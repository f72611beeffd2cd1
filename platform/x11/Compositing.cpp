// Following the compositing manager's selection.
#include "platform/x11/Compositing.h"

#include "platform/x11/Request.h"

#include <xcb/xfixes.h>

#include <string>

namespace halvorin::x11 {

// Takes a compositing manager to be running while the screen's _NET_WM_CM_S selection has an
// owner. The constructor interns the selection's atom and asks XFixes for owner changes;
// composited() asks the server on each call, while onEvent() reads the new owner from the event
// itself.
Compositing::Compositing(Connection& conn, InputExtensions extensions) : m_conn(conn) {
    xcb_connection_t* c = conn.get();
    int screen = 0;
    // Counts the screens up to the one with our root, as the selection's name ends in that number:
    // _NET_WM_CM_S1 for the second.
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it), ++screen)
        if (it.data->root == conn.root()) break;
    const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
    // The 0 lets the server create the atom, so the selection can be watched before a manager
    // first claims it.
    Request<xcb_intern_atom_reply> atom(conn,
                                        xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.c_str()));
    if (auto reply = atom.reply()) m_selection = reply->atom;
    if (extensions.xfixes() && m_selection != XCB_ATOM_NONE)
        xcb_xfixes_select_selection_input(c, conn.root(), m_selection,
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
}

bool Compositing::composited() {
    if (m_selection == XCB_ATOM_NONE) return false;
    Request<xcb_get_selection_owner_reply> owner(m_conn, xcb_get_selection_owner(m_conn.get(), m_selection));
    auto reply = owner.reply();
    return reply && reply->owner != XCB_WINDOW_NONE;
}

void Compositing::onEvent(const Event& event) {
    const auto* e = std::get_if<SelectionOwnerEvent>(&event);
    if (!e || e->selection != m_selection || !onChange) return;
    onChange(e->owner != XCB_WINDOW_NONE);
}

} // namespace halvorin::x11
