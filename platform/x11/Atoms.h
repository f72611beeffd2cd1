// The atoms the backend uses: one table, interned in one batch at start-up.
#pragma once

#include <xcb/xcb.h>

namespace halvorin::x11 {

// Turns one list of atom names into a struct with a field per name, so that code can write
// atoms._NET_WM_PID where the X protocol wants a number. The list is a macro taking another macro:
// the struct expands it into fields, and intern() expands the same list into requests that fill
// them, so the two cannot drift apart. The numbers belong to the X server that gave them out, so a
// filled struct goes with connections to that server. Fields read before intern() has run hold
// XCB_ATOM_NONE.
class Connection;

// Each name serves twice, as a C++ identifier and, through #name, as the exact string sent to the
// server. X(WM_STATE) becomes the field WM_STATE and a request for the 8 characters "WM_STATE". A
// misspelt entry therefore still compiles and interns, but yields an atom that other clients do
// not use. A new atom needs only a new line here; every line but the last must end in a backslash,
// or the list stops early. The order carries no meaning, since a reply finds its field by address
// and not by position.
#define HALVORIN_X11_ATOMS(X)                                                                                          \
    X(UTF8_STRING)                                                                                                     \
    X(WM_STATE)                                                                                                        \
    X(WM_CHANGE_STATE)                                                                                                 \
    X(_NET_SUPPORTED)                                                                                                  \
    X(_NET_SUPPORTING_WM_CHECK)                                                                                        \
    X(_NET_CLIENT_LIST)                                                                                                \
    X(_NET_CLIENT_LIST_STACKING)                                                                                       \
    X(_NET_ACTIVE_WINDOW)                                                                                              \
    X(_NET_CURRENT_DESKTOP)                                                                                            \
    X(_NET_WM_MOVERESIZE)                                                                                              \
    X(_NET_MOVERESIZE_WINDOW)                                                                                          \
    X(_NET_RESTACK_WINDOW)                                                                                             \
    X(_NET_REQUEST_FRAME_EXTENTS)                                                                                      \
    X(_NET_FRAME_EXTENTS)                                                                                              \
    X(_NET_WM_NAME)                                                                                                    \
    X(_NET_WM_PID)                                                                                                     \
    X(_NET_WM_DESKTOP)                                                                                                 \
    X(_NET_WM_STRUT)                                                                                                   \
    X(_NET_WM_STRUT_PARTIAL)                                                                                           \
    X(_NET_WM_STATE)                                                                                                   \
    X(_NET_WM_STATE_HIDDEN)                                                                                            \
    X(_NET_WM_STATE_FULLSCREEN)                                                                                        \
    X(_NET_WM_STATE_ABOVE)                                                                                             \
    X(_NET_WM_STATE_MAXIMIZED_VERT)                                                                                    \
    X(_NET_WM_STATE_MAXIMIZED_HORZ)                                                                                    \
    X(_NET_WM_STATE_SKIP_TASKBAR)                                                                                      \
    X(_NET_WM_WINDOW_TYPE)                                                                                             \
    X(_NET_WM_WINDOW_TYPE_NORMAL)                                                                                      \
    X(_NET_WM_WINDOW_TYPE_DIALOG)                                                                                      \
    X(_NET_WM_WINDOW_TYPE_DOCK)                                                                                        \
    X(_NET_WM_WINDOW_TYPE_DESKTOP)                                                                                     \
    X(_NET_WM_WINDOW_TYPE_UTILITY)                                                                                     \
    X(_NET_WM_WINDOW_TYPE_TOOLBAR)                                                                                     \
    X(_NET_WM_WINDOW_TYPE_MENU)                                                                                        \
    X(_NET_WM_WINDOW_TYPE_SPLASH)                                                                                      \
    X(_NET_WM_WINDOW_TYPE_DROPDOWN_MENU)                                                                               \
    X(_NET_WM_WINDOW_TYPE_POPUP_MENU)                                                                                  \
    X(_NET_WM_WINDOW_TYPE_TOOLTIP)                                                                                     \
    X(_NET_WM_WINDOW_TYPE_NOTIFICATION)                                                                                \
    X(_GTK_APPLICATION_ID)                                                                                             \
    X(_GTK_FRAME_EXTENTS)                                                                                              \
    X(_NET_WORKAREA)                                                                                                   \
    X(_HALVORIN_TIMESTAMP)

// A plain value that can be copied and kept, with no tie to the connection once filled. A field
// whose request failed stays zero, so code that compares with it or sends it must allow for
// XCB_ATOM_NONE.
struct Atoms {
// The initialiser matters: intern() writes a field only when its reply arrives, and without a
// default a failed one would hold an indeterminate number.
#define HALVORIN_X11_ATOM_FIELD(name) xcb_atom_t name = XCB_ATOM_NONE;
    // Declares the fields in table order. The helper macro is dropped right after, while the table
    // itself stays defined because intern() expands it again.
    HALVORIN_X11_ATOMS(HALVORIN_X11_ATOM_FIELD)
#undef HALVORIN_X11_ATOM_FIELD

    // Sends every InternAtom request, then reads every reply: one round trip.
    static Atoms intern(const Connection& conn);
};

} // namespace halvorin::x11
