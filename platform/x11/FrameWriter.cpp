// Moving and resizing another client's window through the window manager.
#include "platform/x11/FrameWriter.h"

#include "platform/x11/AwesomeRemote.h"
#include "platform/x11/ClientMessages.h"
#include "platform/x11/Frames.h"
#include "platform/x11/Properties.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace halvorin::x11 {

namespace {

constexpr std::uint32_t kNorthWestGravity = 1; // ICCCM 4.1.2.3
constexpr std::uint32_t kStateRemove = 0;      // EWMH _NET_WM_STATE actions
constexpr std::uint32_t kWithdrawnState = 0;   // ICCCM 4.1.3.1

// EWMH _NET_MOVERESIZE_WINDOW, data.l[0]: gravity in bits 0-7, which of
// x, y, width, height are present in bits 8-11, the source in bits 12-13.
std::uint32_t moveResizeFlags(bool position, bool size) {
    std::uint32_t flags = kNorthWestGravity | (kSourcePager << 12);
    if (position) flags |= (1u << 8) | (1u << 9);
    if (size) flags |= (1u << 10) | (1u << 11);
    return flags;
}

// `base` with the position and/or the size of `target`.
RootRect withTarget(RootRect base, const RootRect& target, bool position, bool size) {
    if (position) {
        base.x = target.x;
        base.y = target.y;
    }
    if (size) {
        base.width = target.width;
        base.height = target.height;
    }
    return base;
}

} // namespace

platform::AXError FrameWriter::apply(xcb_window_t window, const RootRect& target, bool position, bool size, bool wait) {
    // What the command read of the window already, if its reads are held.
    auto read = m_facts.frameAndKind(window);
    std::optional<ClientFrame> frame = read.frame;
    const std::optional<WindowKind> kind = std::move(read.kind);
    // What follows changes the window or our record of it.
    m_facts.forgetAll();
    if (!frame || !kind) {
        m_unsettled.erase(window);
        return platform::AXError::invalidUIElement;
    }
    if (!m_wm.running()) return platform::AXError::apiDisabled;

    if (!kind->wmState || *kind->wmState == kWithdrawnState) {
        m_kept[window] = withTarget(keptFrame(window).value_or(frame->outer()), target, position, size);
        m_unsettled.erase(window);
        return platform::AXError::success;
    }

    // A maximised window keeps its size in most window managers: give the
    // state up first, then compute against the extents it has afterwards.
    if (kind->hasState(m_atoms._NET_WM_STATE_MAXIMIZED_VERT) || kind->hasState(m_atoms._NET_WM_STATE_MAXIMIZED_HORZ)) {
        frame = leaveMaximized(window, *frame, *kind);
        if (!frame) return platform::AXError::invalidUIElement;
    }

    const RootRect outer = frame->outer();
    const RootRect wanted = withTarget(outer, target, position, size);
    // Nothing to change: no request, and nothing to wait for. Unless
    // requests are still on their way, which would change it after all.
    if (wanted == outer && !m_unsettled.count(window)) return platform::AXError::success;

    if (m_wm.supports(m_atoms._NET_MOVERESIZE_WINDOW))
        return applyByMessage(window, *frame, wanted, position, size, wait);
    return applyByConfigure(window, *frame, wanted, position, size);
}

platform::AXError FrameWriter::applyByMessage(xcb_window_t window, const ClientFrame& frame, const RootRect& wanted,
                                              bool position, bool size, bool wait) {
    // With north-west gravity the message's x and y are the frame's
    // top-left corner (ICCCM 4.1.2.3), which openbox and xfwm4 both
    // honour exactly.
    moveResize(window, frame.request(wanted), position, size);
    if (!wait) {
        m_unsettled.insert(window);
        return platform::AXError::success;
    }
    const bool answered = settle(window);
    if (!position) return platform::AXError::success;
    // A frame left exactly where it was, asked to move, is kept in place by
    // the window manager (a tiling one's tiled window). Where the window
    // manager orders our requests, only once it has answered a later one;
    // where it cannot (i3), the frame is looked at again later before the
    // user hears of it.
    const RootRect outer = frame.outer();
    const bool ordered = m_wm.supports(m_atoms._NET_REQUEST_FRAME_EXTENTS);
    const bool judged = (answered || !ordered) && (wanted.x != outer.x || wanted.y != outer.y);
    if (!judged && m_wm.supports(m_atoms._NET_FRAME_EXTENTS)) return platform::AXError::success;
    auto landed = readFrame(m_conn, m_atoms, window);
    if (!landed) return platform::AXError::invalidUIElement;
    const RootRect now = landed->outer();
    if (judged && now == outer) {
        if (onKeptInPlace) onKeptInPlace(window, now);
        return platform::AXError::success;
    }
    // A window manager that publishes no frame extents may place the
    // client, not the frame, at the message's x and y whatever the
    // gravity (i3): where it landed off by that, ask once more with the
    // difference taken off.
    if (m_wm.supports(m_atoms._NET_FRAME_EXTENTS)) return platform::AXError::success;
    if (now.x == wanted.x && now.y == wanted.y) return platform::AXError::success;
    RootRect shifted = landed->request(wanted);
    shifted.x += wanted.x - now.x;
    shifted.y += wanted.y - now.y;
    moveResize(window, shifted, true, false);
    settle(window);
    return platform::AXError::success;
}

platform::AXError FrameWriter::applyByConfigure(xcb_window_t window, const ClientFrame& frame, const RootRect& wanted,
                                                bool position, bool size) {
    const RootRect outer = frame.outer();
    // A window that keeps Static gravity has its own request read as the
    // client's place, not the frame's (ICCCM 4.1.2.3): ask for it there.
    const bool staticGravity = position && hasStaticGravity(window);
    auto forGravity = [&](RootRect r, const ClientFrame& f) {
        if (staticGravity) {
            r.x += f.extents.left;
            r.y += f.extents.top;
        }
        return r;
    };
    configure(window, forGravity(frame.request(wanted), frame), position, size);
    if (!position || (wanted.x == outer.x && wanted.y == outer.y)) {
        settle(window);
        return platform::AXError::success;
    }
    // Window managers read a client's own request by its gravity as they
    // see fit. Wait for the frame to move (an earlier request's change may
    // come first); where it moved but not to the place asked, ask once more
    // with the difference taken off. A frame that did not move at all is
    // one the window manager keeps where it is (a tiled window): no retry.
    std::optional<ClientFrame> landed;
    const bool moved = m_pump.waitFor(
        [&](const Event& event) {
            const auto* c = std::get_if<ConfigureEvent>(&event);
            if (!c || c->window != window) return false;
            landed = readFrame(m_conn, m_atoms, window);
            return !landed || landed->outer().x != outer.x || landed->outer().y != outer.y;
        },
        kSettleTimeout);
    if (!moved) return platform::AXError::success;
    if (!landed) return platform::AXError::invalidUIElement;
    const RootRect now = landed->outer();
    if (now.x == wanted.x && now.y == wanted.y) return platform::AXError::success;
    RootRect shifted = forGravity(landed->request(wanted), *landed);
    shifted.x += wanted.x - now.x;
    shifted.y += wanted.y - now.y;
    configure(window, shifted, true, false);
    settle(window);
    return platform::AXError::success;
}

std::optional<ClientFrame> FrameWriter::leaveMaximized(xcb_window_t window, const ClientFrame& frame,
                                                       const WindowKind& kind) {
    // GTK takes its invisible margins off while maximised and puts them back
    // after the window manager has given the state up: measured before that,
    // the window would land off by its margins.
    const bool marginsReturn = frame.hasShadow && frame.shadow == Extents{} &&
                               kind.hasState(m_atoms._NET_WM_STATE_MAXIMIZED_VERT) &&
                               kind.hasState(m_atoms._NET_WM_STATE_MAXIMIZED_HORZ);
    sendToWindowManager(
        m_conn, window, m_atoms._NET_WM_STATE,
        {kStateRemove, m_atoms._NET_WM_STATE_MAXIMIZED_VERT, m_atoms._NET_WM_STATE_MAXIMIZED_HORZ, kSourcePager, 0});
    // The window manager's answer to the state.
    settle(window);
    auto now = KindRequest(m_conn, m_atoms, window).read();
    if (!now) return std::nullopt;
    const bool kept = now->hasState(m_atoms._NET_WM_STATE_MAXIMIZED_VERT) ||
                      now->hasState(m_atoms._NET_WM_STATE_MAXIMIZED_HORZ);
    // awesome keeps the state whatever the message asks, and with it the
    // window where it is: its own remote control can take it off. Where the
    // state went, GTK's margins come back; either way the window manager
    // answers what changed.
    const bool changed = kept ? m_wm.name() == "awesome" && awesomeUnmaximize(window)
                              : marginsReturn && awaitMargins(window);
    if (changed) settle(window);
    return readFrame(m_conn, m_atoms, window);
}

bool FrameWriter::awaitMargins(xcb_window_t window) {
    const xcb_atom_t margins = m_atoms._GTK_FRAME_EXTENTS;
    auto shown = [this, window, margins] {
        auto values = readValues32(m_conn, window, margins, XCB_ATOM_CARDINAL);
        return values && std::any_of(values->begin(), values->end(), [](std::uint32_t v) { return v != 0; });
    };
    // They may be back already: their change was then read while settling.
    if (shown()) return true;
    // GTK may write them more than once on the way (zero again first).
    return m_pump.waitFor(
        [&](const Event& event) {
            const auto* p = std::get_if<PropertyEvent>(&event);
            return p && p->window == window && p->atom == margins && shown();
        },
        kMarginsTimeout);
}

bool FrameWriter::hasStaticGravity(xcb_window_t window) {
    // ICCCM WM_SIZE_HINTS: the flags, then win_gravity as the 18th value
    // when PWinGravity (bit 9) is set.
    constexpr std::uint32_t kWinGravityFlag = 1u << 9, kStaticGravity = 10;
    auto hints = readValues32(m_conn, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS);
    return hints && hints->size() >= 18 && ((*hints)[0] & kWinGravityFlag) && (*hints)[17] == kStaticGravity;
}

void FrameWriter::moveResize(xcb_window_t window, const RootRect& request, bool position, bool size) {
    sendToWindowManager(m_conn, window, m_atoms._NET_MOVERESIZE_WINDOW,
                        {moveResizeFlags(position, size), static_cast<std::uint32_t>(request.x),
                         static_cast<std::uint32_t>(request.y), static_cast<std::uint32_t>(request.width),
                         static_cast<std::uint32_t>(request.height)});
}

void FrameWriter::configure(xcb_window_t window, const RootRect& request, bool position, bool size) {
    std::uint16_t mask = 0;
    std::uint32_t values[4] = {};
    int count = 0;
    if (position) {
        mask |= XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y;
        values[count++] = static_cast<std::uint32_t>(request.x);
        values[count++] = static_cast<std::uint32_t>(request.y);
    }
    if (size) {
        mask |= XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT;
        values[count++] = static_cast<std::uint32_t>(request.width);
        values[count++] = static_cast<std::uint32_t>(request.height);
    }
    // The ICCCM route (4.1.5): the window manager intercepts the request
    // and places the frame by the client's gravity.
    xcb_configure_window(m_conn.get(), window, mask, values);
    m_conn.flush();
}

bool FrameWriter::settle(xcb_window_t window) {
    // The window manager handles requests in order: once it has answered
    // this one, every earlier one is done too.
    m_unsettled.erase(window);
    if (m_wm.supports(m_atoms._NET_REQUEST_FRAME_EXTENTS)) return m_helper.awaitWindowManager(kSettleTimeout);
    // Without that request to order behind, the first change the window
    // manager makes to the window is taken as its answer.
    return m_pump.waitFor(
        [window](const Event& event) {
            const auto* c = std::get_if<ConfigureEvent>(&event);
            return c && c->window == window;
        },
        kSettleTimeout);
}

std::optional<RootRect> FrameWriter::keptFrame(xcb_window_t window) const {
    auto it = m_kept.find(window);
    if (it == m_kept.end()) return std::nullopt;
    return it->second;
}

void FrameWriter::onEvent(const Event& event) {
    if (const auto* d = std::get_if<DestroyEvent>(&event)) {
        // A window closed in the middle of an animation is never settled.
        m_unsettled.erase(d->window);
        m_kept.erase(d->window);
        return;
    }
    if (m_kept.empty()) return;
    // A window manager lists a window again once it manages it; not every
    // one lets us see its WM_STATE change on the client.
    const auto* p = std::get_if<PropertyEvent>(&event);
    if (!p || p->atom != m_atoms._NET_CLIENT_LIST || p->window != m_conn.root()) return;
    std::vector<std::pair<xcb_window_t, KindRequest>> kinds;
    for (const auto& [window, frame] : m_kept) kinds.emplace_back(window, KindRequest(m_conn, m_atoms, window));
    for (auto& [window, request] : kinds) {
        auto kind = request.read();
        if (kind && kind->wmState && *kind->wmState == kWithdrawnState) continue;
        if (kind && !kind->wmState) continue;
        auto it = m_kept.find(window);
        if (it == m_kept.end()) continue;
        const RootRect kept = it->second;
        m_kept.erase(it);
        // Gone (no kind): dropped. Managed again: the window manager has
        // placed it its own way by now; give it the frame asked for.
        if (kind) apply(window, kept, true, true, false);
    }
}

} // namespace halvorin::x11
