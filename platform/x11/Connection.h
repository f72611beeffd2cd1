// The backend's own connection to the X server, and how X errors are judged.
#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace halvorin::x11 {

// Replies, errors and events from xcb are malloc'd and ours to free.
struct FreeDeleter {
    void operator()(void* p) const noexcept { std::free(p); }
};
template <class T>
using Owned = std::unique_ptr<T, FreeDeleter>;

class Connection {
public:
    // Connects to `display` (null: $DISPLAY). Null when no server answers.
    static std::unique_ptr<Connection> open(const char* display = nullptr);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    xcb_connection_t* get() const { return m_conn; }
    xcb_window_t root() const { return m_screen->root; }
    const xcb_screen_t& screen() const { return *m_screen; }
    int fd() const;
    // True once the server has gone away; every request then fails quietly.
    bool broken() const;
    void flush();
    // A round trip: afterwards the server has handled every earlier request.
    void sync();

    // BadWindow and BadDrawable mean that another client's window vanished
    // between two of our requests: an ordinary "gone" answer.
    static bool isGone(const xcb_generic_error_t& error);
    // Any other error is a mistake of ours: printed, or fatal when the
    // environment has HALVORIN_X11_STRICT=1 (the tests set it).
    void reportError(const xcb_generic_error_t& error) const;

    // Called after a reply was read. xcb reads the events that arrived
    // before the reply into its queue, where the socket no longer shows
    // them, so the owner schedules a drain.
    void setReplyHook(std::function<void()> hook) { m_replyHook = std::move(hook); }
    void noteReplyRead() const {
        if (m_replyHook) m_replyHook();
    }

private:
    Connection(xcb_connection_t* conn, xcb_screen_t* screen);

    xcb_connection_t* m_conn;
    xcb_screen_t* m_screen;
    bool m_strict;
    std::function<void()> m_replyHook;
};

} // namespace halvorin::x11
