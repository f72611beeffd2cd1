// Our own never-mapped window: it gives us real server timestamps, and lets
// us wait until the window manager has handled our earlier requests.
#pragma once

#include "platform/x11/Atoms.h"
#include "platform/x11/EventPump.h"

#include <chrono>

namespace halvorin::x11 {

class HelperWindow {
public:
    HelperWindow(Connection& conn, const Atoms& atoms, EventPump& pump);
    ~HelperWindow();
    HelperWindow(const HelperWindow&) = delete;
    HelperWindow& operator=(const HelperWindow&) = delete;

    xcb_window_t id() const { return m_window; }

    // A current server time. Window managers refuse activation requests
    // without a real timestamp (EWMH _NET_ACTIVE_WINDOW), so we append
    // nothing to a property of our own window and take the time of the
    // PropertyNotify that follows (ICCCM 2.1). XCB_CURRENT_TIME only when
    // the server does not answer.
    xcb_timestamp_t serverTime();

    // Returns once the window manager has handled every request we sent it
    // before, or after `timeout` (false). Window managers handle client
    // messages in order, so we ask for our own frame extents (EWMH
    // _NET_REQUEST_FRAME_EXTENTS) and wait for the answer; the window
    // changes made for our earlier requests reach us before it.
    bool awaitWindowManager(std::chrono::milliseconds timeout);

private:
    // Creates the never-mapped window, watched for property changes.
    xcb_window_t create();

    Connection& m_conn;
    const Atoms& m_atoms;
    EventPump& m_pump;
    // Replaced after a request that went unanswered in time.
    xcb_window_t m_window;
};

} // namespace halvorin::x11
