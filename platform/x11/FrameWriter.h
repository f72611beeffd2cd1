// Moving and resizing another client's window through the window manager
// (EWMH _NET_MOVERESIZE_WINDOW, or a plain ConfigureWindow where the window
// manager does not take that message), so that its visible frame lands where
// asked: position and size in one request, returning once the window manager
// has applied it, or at once for the steps of an animation.
#pragma once

#include "platform/Accessibility.h"
#include "platform/x11/Atoms.h"
#include "platform/x11/EventPump.h"
#include "platform/x11/Frames.h"
#include "platform/x11/HelperWindow.h"
#include "platform/x11/MonitorLayout.h"
#include "platform/x11/WindowFacts.h"
#include "platform/x11/WmSupport.h"

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <set>

namespace halvorin::x11 {

class FrameWriter {
public:
    // How long a write waits for the window manager before it returns anyway.
    static constexpr std::chrono::milliseconds kSettleTimeout{150};
    // How long a window the window manager no longer keeps maximised is
    // given to put its invisible margins back. The wait ends as they come;
    // the client draws them in its own time, which on a busy machine can
    // be long after the window manager has answered.
    static constexpr std::chrono::milliseconds kMarginsTimeout{2000};

    FrameWriter(Connection& conn, const Atoms& atoms, EventPump& pump, HelperWindow& helper, WmSupport& wm,
                WindowFacts& facts)
        : m_conn(conn), m_atoms(atoms), m_pump(pump), m_helper(helper), m_wm(wm), m_facts(facts) {}

    // Gives the window's visible frame the position and/or size of `target`
    // (root coordinates) in one request. With `wait`, returns once the
    // window manager has handled it; without, as soon as it is sent (only
    // where the window manager takes _NET_MOVERESIZE_WINDOW). Returns
    // invalidUIElement when the window is gone, apiDisabled without a window
    // manager to ask.
    platform::AXError apply(xcb_window_t window, const RootRect& target, bool position, bool size, bool wait = true);
    // Waits until the window manager has handled what we asked of it about
    // `window`, at most kSettleTimeout; false when it did not answer in time.
    bool settle(xcb_window_t window);
    // Called when the window manager answered a move of the window and
    // left it exactly where it was (`kept`, root coordinates): it keeps the
    // window in place whatever it is asked.
    std::function<void(xcb_window_t window, const RootRect& kept)> onKeptInPlace;

    // A window its client has withdrawn (unmapped) is no longer the window
    // manager's: it ignores requests about it and places it afresh when
    // the client maps it again. A frame asked for meanwhile is kept, given
    // to the window once it is managed again, and is what reads report.
    std::optional<RootRect> keptFrame(xcb_window_t window) const;
    // From the event pump: hands kept frames over to the window manager.
    void onEvent(const Event& event);

private:
    // Asks the window manager to give up the window's maximised state and
    // measures the window once it has; absent when the window is gone.
    std::optional<ClientFrame> leaveMaximized(xcb_window_t window, const ClientFrame& frame, const WindowKind& kind);
    // Waits, at most kMarginsTimeout, until the client's invisible margins
    // are other than none; true once they are.
    bool awaitMargins(xcb_window_t window);
    // Sends the client's own ConfigureWindow request for `request` (the
    // frame's top-left corner and the client's size).
    // The two ways of asking for `wanted` (the outer frame): the EWMH
    // message, or the client's own ConfigureWindow request.
    platform::AXError applyByMessage(xcb_window_t window, const ClientFrame& frame, const RootRect& wanted,
                                     bool position, bool size, bool wait);
    platform::AXError applyByConfigure(xcb_window_t window, const ClientFrame& frame, const RootRect& wanted,
                                       bool position, bool size);
    // Whether the client's size hints ask for Static gravity.
    bool hasStaticGravity(xcb_window_t window);
    // EWMH _NET_MOVERESIZE_WINDOW with north-west gravity.
    void moveResize(xcb_window_t window, const RootRect& request, bool position, bool size);
    void configure(xcb_window_t window, const RootRect& request, bool position, bool size);

    Connection& m_conn;
    const Atoms& m_atoms;
    EventPump& m_pump;
    HelperWindow& m_helper;
    WmSupport& m_wm;
    WindowFacts& m_facts;
    // Windows with requests sent that nobody has waited for yet: what we
    // read of them may be older than what they will have.
    std::set<xcb_window_t> m_unsettled;
    std::map<xcb_window_t, RootRect> m_kept;
};

} // namespace halvorin::x11
