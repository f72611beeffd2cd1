// The backend's own connection to the X server, and how X errors are judged.
#include "platform/x11/Connection.h"

#include <cstdio>
#include <cstring>

namespace halvorin::x11 {

// Opens an xcb connection, picks the screen the display string selects and wraps both in an owning
// object; until that object exists, each failure path closes the connection itself. Events are not
// read here: the pump takes them off the connection and passes errors to reportError, which drops
// those about vanished windows and prints the rest.
std::unique_ptr<Connection> Connection::open(const char* display) {
    int screenNumber = 0;
    xcb_connection_t* conn = xcb_connect(display, &screenNumber);
    if (!conn || xcb_connection_has_error(conn)) {
        // xcb_connect reports failure through an object in an error state, which still has to be
        // released.
        if (conn) xcb_disconnect(conn);
        return nullptr;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn));
    // For ":0.1" the number is 1 and one step reaches the screen; a number past the last one runs
    // rem down to 0.
    for (int i = 0; it.rem && i < screenNumber; ++i) xcb_screen_next(&it);
    if (!it.rem) {
        xcb_disconnect(conn);
        return nullptr;
    }
    return std::unique_ptr<Connection>(new Connection(conn, it.data));
}

Connection::Connection(xcb_connection_t* conn, xcb_screen_t* screen) : m_conn(conn), m_screen(screen) {
    const char* strict = std::getenv("HALVORIN_X11_STRICT");
    m_strict = strict && std::strcmp(strict, "1") == 0;
}

Connection::~Connection() { xcb_disconnect(m_conn); }

int Connection::fd() const { return xcb_get_file_descriptor(m_conn); }

bool Connection::broken() const { return xcb_connection_has_error(m_conn) != 0; }

void Connection::flush() { xcb_flush(m_conn); }

void Connection::sync() {
    // The focus itself is unused: requests are handled in order, so this reply proves the earlier
    // ones done.
    Owned<xcb_get_input_focus_reply_t> reply(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr));
    noteReplyRead();
}

bool Connection::isGone(const xcb_generic_error_t& error) {
    return error.error_code == XCB_WINDOW || error.error_code == XCB_DRAWABLE;
}

void Connection::reportError(const xcb_generic_error_t& error) const {
    if (isGone(error)) return;
    std::fprintf(stderr, "halvorin: X error %u (request %u.%u, resource 0x%x, sequence %u)\n",
                 static_cast<unsigned>(error.error_code), static_cast<unsigned>(error.major_code),
                 static_cast<unsigned>(error.minor_code), static_cast<unsigned>(error.resource_id),
                 static_cast<unsigned>(error.sequence));
    if (m_strict) std::abort();
}

} // namespace halvorin::x11
