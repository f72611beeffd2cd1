// Requests to the window manager: client messages sent to the root window.
#include "platform/x11/ClientMessages.h"

#include <cstring>

namespace halvorin::x11 {

// Fills one event on the stack and sends it off at once, without waiting for an answer or
// reporting to the caller whether the server took it.
void sendToWindowManager(const Connection& conn, xcb_window_t window, xcb_atom_t type,
                         const std::array<std::uint32_t, 5>& data) {
    // xcb_send_event copies 32 bytes from the pointer whatever the event's type, so a smaller
    // struct would be read past its end.
    static_assert(sizeof(xcb_client_message_event_t) == 32);
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    for (std::size_t i = 0; i < data.size(); ++i) event.data.data32[i] = data[i];
    xcb_send_event(conn.get(), 0, conn.root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(conn.get());
}

} // namespace halvorin::x11
