// A request whose reply is read later: sent on construction, read once with
// reply(), discarded unread when dropped. Move-only.
#pragma once

#include "platform/x11/Connection.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace halvorin::x11 {

template <auto ReplyFn>
class Request;

template <class R, class Cookie, R* (*ReplyFn)(xcb_connection_t*, Cookie, xcb_generic_error_t**)>
class Request<ReplyFn> {
public:
    Request() = default;
    Request(const Connection& conn, Cookie cookie) : m_conn(&conn), m_cookie(cookie), m_pending(true) {}
    Request(Request&& other) noexcept
        : m_conn(other.m_conn), m_cookie(other.m_cookie), m_pending(std::exchange(other.m_pending, false)) {}
    Request& operator=(Request&& other) noexcept {
        if (this != &other) {
            discard();
            m_conn = other.m_conn;
            m_cookie = other.m_cookie;
            m_pending = std::exchange(other.m_pending, false);
        }
        return *this;
    }
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;
    ~Request() { discard(); }

    // The reply; null when the request failed. A vanished window is quiet
    // (gone() tells); any other error goes to Connection::reportError.
    Owned<R> reply() { return take(true); }
    // The same for requests whose failure is an expected answer (probing an
    // extension the server may refuse): no error is reported.
    Owned<R> replyQuietly() { return take(false); }
    // Whether the last reply() failed because the window is gone.
    bool gone() const { return m_gone; }
    // The request's number on its connection, as events count them.
    std::uint32_t sequence() const { return m_cookie.sequence; }

private:
    Owned<R> take(bool report) {
        if (!m_pending) return nullptr;
        m_pending = false;
        xcb_generic_error_t* raw = nullptr;
        Owned<R> result(ReplyFn(m_conn->get(), m_cookie, &raw));
        Owned<xcb_generic_error_t> error(raw);
        if (error) {
            m_gone = Connection::isGone(*error);
            if (report) m_conn->reportError(*error);
        }
        m_conn->noteReplyRead();
        return result;
    }
    void discard() {
        if (m_pending && m_conn) xcb_discard_reply(m_conn->get(), m_cookie.sequence);
        m_pending = false;
    }

    const Connection* m_conn = nullptr;
    Cookie m_cookie{};
    bool m_pending = false;
    bool m_gone = false;
};

// Grabs asked together with their checked requests: every request is sent
// first, then every answer read, so the lot costs one round trip. True when
// the server granted them all. A combination another client grabbed first
// (BadAccess) is a refusal the caller expects; any other error is reported.
inline bool grantedAll(const Connection& conn, const std::vector<xcb_void_cookie_t>& cookies) {
    bool granted = true;
    for (xcb_void_cookie_t cookie : cookies) {
        Owned<xcb_generic_error_t> error(xcb_request_check(conn.get(), cookie));
        if (!error) continue;
        granted = false;
        if (error->error_code != XCB_ACCESS) conn.reportError(*error);
    }
    conn.noteReplyRead();
    return granted;
}

} // namespace halvorin::x11
