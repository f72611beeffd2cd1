// Moving and resizing another client's window through the window manager.
#include "platform/x11/FrameWriter.h"

#include "platform/x11/ClientMessages.h"
#include "platform/x11/Frames.h"

#include <algorithm>

namespace halvorin::x11 {

namespace {

constexpr std::uint32_t kNorthWestGravity = 1; // ICCCM 4.1.2.3
constexpr std::uint32_t kStateRemove = 0;      // EWMH _NET_WM_STATE actions
constexpr int kMaxClientSize = 32767;

// EWMH _NET_MOVERESIZE_WINDOW, data.l[0]: gravity in bits 0-7, which of
// x, y, width, height are present in bits 8-11, the source in bits 12-13.
std::uint32_t moveResizeFlags(bool position, bool size) {
    std::uint32_t flags = kNorthWestGravity | (kSourcePager << 12);
    if (position) flags |= (1u << 8) | (1u << 9);
    if (size) flags |= (1u << 10) | (1u << 11);
    return flags;
}

} // namespace

platform::AXError FrameWriter::apply(xcb_window_t window, const RootRect& target, bool position, bool size) {
    FrameRequest frameRequest(m_conn, m_atoms, window);
    KindRequest kindRequest(m_conn, m_atoms, window);
    auto frame = frameRequest.read();
    auto kind = kindRequest.read();
    if (!frame || !kind) return platform::AXError::invalidUIElement;
    if (!m_wm.running()) return platform::AXError::apiDisabled;

    // A maximised window keeps its size in most window managers: give the
    // state up first, then compute against the extents it has afterwards.
    if (kind->hasState(m_atoms._NET_WM_STATE_MAXIMIZED_VERT) || kind->hasState(m_atoms._NET_WM_STATE_MAXIMIZED_HORZ)) {
        sendToWindowManager(m_conn, window, m_atoms._NET_WM_STATE,
                            {kStateRemove, m_atoms._NET_WM_STATE_MAXIMIZED_VERT, m_atoms._NET_WM_STATE_MAXIMIZED_HORZ,
                             kSourcePager, 0});
        settle(window);
        frame = readFrame(m_conn, m_atoms, window);
        if (!frame) return platform::AXError::invalidUIElement;
    }

    const RootRect outer = frame->outer();
    RootRect wanted = outer;
    if (position) {
        wanted.x = target.x;
        wanted.y = target.y;
    }
    if (size) {
        wanted.width = target.width;
        wanted.height = target.height;
    }
    // Nothing to change: no request, and nothing to wait for.
    if (wanted == outer) return platform::AXError::success;

    // The message carries the client's size (EWMH), so the decorations come
    // off; with north-west gravity its x and y are the outer frame's top-left
    // corner (ICCCM 4.1.2.3), which openbox and xfwm4 both honour exactly.
    const Extents& e = frame->extents;
    const int border = 2 * frame->border;
    const int width = std::clamp(wanted.width - e.left - e.right - border, 1, kMaxClientSize);
    const int height = std::clamp(wanted.height - e.top - e.bottom - border, 1, kMaxClientSize);
    sendToWindowManager(m_conn, window, m_atoms._NET_MOVERESIZE_WINDOW,
                        {moveResizeFlags(position, size), static_cast<std::uint32_t>(wanted.x),
                         static_cast<std::uint32_t>(wanted.y), static_cast<std::uint32_t>(width),
                         static_cast<std::uint32_t>(height)});
    settle(window);
    return platform::AXError::success;
}

void FrameWriter::settle(xcb_window_t window) {
    if (m_wm.supports(m_atoms._NET_REQUEST_FRAME_EXTENTS)) {
        m_helper.awaitWindowManager(kSettleTimeout);
        return;
    }
    // Without that request to order behind, the first change the window
    // manager makes to the window is taken as its answer.
    m_pump.waitFor(
        [window](const Event& event) {
            const auto* c = std::get_if<ConfigureEvent>(&event);
            return c && c->window == window;
        },
        kSettleTimeout);
}

} // namespace halvorin::x11
