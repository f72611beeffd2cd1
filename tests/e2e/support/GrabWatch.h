// Whether a client holds the keyboard, told by the focus events a grab sends
// to the windows it takes the focus from.
#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace halvorin::e2e {

// Tells, without taking part, whether a client holds the keyboard: a grab
// moves the focus away from the focused window with a FocusOut in Grab mode,
// and its end brings it back with a FocusIn in Ungrab mode (X Protocol,
// focus events).
class GrabWatch {
public:
    GrabWatch(const std::string& display, const std::vector<xcb_window_t>& windows) {
        m_conn = xcb_connect(display.c_str(), nullptr);
        const std::uint32_t mask = XCB_EVENT_MASK_FOCUS_CHANGE;
        for (xcb_window_t w : windows) xcb_change_window_attributes(m_conn, w, XCB_CW_EVENT_MASK, &mask);
        sync();
    }
    ~GrabWatch() { xcb_disconnect(m_conn); }
    GrabWatch(const GrabWatch&) = delete;
    GrabWatch& operator=(const GrabWatch&) = delete;

    // After a round trip, so that every focus event the server sent before now has been read.
    bool grabbed() {
        sync();
        while (xcb_generic_event_t* e = xcb_poll_for_event(m_conn)) {
            const auto type = e->response_type & 0x7f;
            if (type == XCB_FOCUS_IN || type == XCB_FOCUS_OUT) {
                const auto mode = reinterpret_cast<xcb_focus_in_event_t*>(e)->mode;
                if (mode == XCB_NOTIFY_MODE_GRAB) m_grabbed = true;
                if (mode == XCB_NOTIFY_MODE_UNGRAB) m_grabbed = false;
            }
            std::free(e);
        }
        return m_grabbed;
    }

private:
    void sync() { std::free(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr)); }

    xcb_connection_t* m_conn = nullptr;
    bool m_grabbed = false;
};

} // namespace halvorin::e2e
