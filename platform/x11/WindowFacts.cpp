// What a command reads of a client window, kept while its reads are held.
#include "platform/x11/WindowFacts.h"

#include <xcb/xcb_icccm.h>

namespace halvorin::x11 {

namespace {

using HintsRequest = Request<xcb_get_property_reply>;

HintsRequest requestHints(const Connection& conn, xcb_window_t window) {
    return HintsRequest(conn, xcb_icccm_get_wm_normal_hints(conn.get(), window));
}

std::optional<bool> fixedFrom(HintsRequest& request) {
    auto reply = request.reply();
    if (!reply) return std::nullopt;
    xcb_size_hints_t hints{};
    if (!xcb_icccm_get_wm_size_hints_from_reply(&hints, reply.get())) return false;
    const std::uint32_t both = XCB_ICCCM_SIZE_HINT_P_MIN_SIZE | XCB_ICCCM_SIZE_HINT_P_MAX_SIZE;
    return (hints.flags & both) == both && hints.max_width > 0 && hints.max_height > 0 &&
           hints.min_width == hints.max_width && hints.min_height == hints.max_height;
}

} // namespace

void WindowFacts::release() {
    if (m_depth > 0 && --m_depth == 0) m_kept.clear();
}

const WindowFacts::Kept& WindowFacts::keep(xcb_window_t window) {
    if (auto it = m_kept.find(window); it != m_kept.end()) return it->second;
    // All requests first, then all replies: one round trip.
    FrameRequest frameRequest(m_conn, m_atoms, window);
    KindRequest kindRequest(m_conn, m_atoms, window);
    HintsRequest hintsRequest = requestHints(m_conn, window);
    Kept kept;
    kept.frame = frameRequest.read();
    kept.kind = kindRequest.read();
    kept.fixedSize = fixedFrom(hintsRequest);
    return m_kept[window] = std::move(kept);
}

std::optional<ClientFrame> WindowFacts::frame(xcb_window_t window) {
    if (m_depth > 0) return keep(window).frame;
    return readFrame(m_conn, m_atoms, window);
}

std::optional<WindowKind> WindowFacts::kind(xcb_window_t window) {
    if (m_depth > 0) return keep(window).kind;
    return readKind(m_conn, m_atoms, window);
}

std::optional<bool> WindowFacts::fixedSize(xcb_window_t window) {
    if (m_depth > 0) return keep(window).fixedSize;
    HintsRequest request = requestHints(m_conn, window);
    return fixedFrom(request);
}

WindowFacts::FrameAndKind WindowFacts::frameAndKind(xcb_window_t window) {
    if (m_depth > 0) {
        const Kept& kept = keep(window);
        return {kept.frame, kept.kind};
    }
    FrameRequest frameRequest(m_conn, m_atoms, window);
    KindRequest kindRequest(m_conn, m_atoms, window);
    auto frame = frameRequest.read();
    return {frame, kindRequest.read()};
}

} // namespace halvorin::x11
