// Follows the window manager's clients: which appear and go, which are
// minimised, which process is active. It watches every client window for
// property and structure changes and tells the Accessibility observers and
// the workspace what changed.
#pragma once

#include "platform/x11/Atoms.h"
#include "platform/x11/Connection.h"
#include "platform/x11/Events.h"
#include "platform/x11/ProcessIds.h"
#include "platform/x11/WmSupport.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace halvorin::x11 {

class ClientTracker {
public:
    ClientTracker(const Connection& conn, const Atoms& atoms, ProcessIds& pids, WmSupport& wm);

    // Called from the event pump; receivers that reach the program's logic
    // post to the main queue rather than calling it from inside the pump.
    std::function<void(xcb_window_t window, std::int32_t pid, bool minimized)> onMinimizedChanged;
    std::function<void(xcb_window_t window, std::int32_t pid)> onDestroyed;
    std::function<void(std::int32_t pid)> onLaunched;
    std::function<void(std::int32_t pid)> onTerminated;
    std::function<void(std::int32_t pid)> onActivated;
    // Another window has the focus: the window that hot keys act on next.
    std::function<void(xcb_window_t window)> onActiveWindowChanged;

    // Selects the events we follow on a window (idempotent). Windows outside
    // the client list can be watched too (an observer asks for one).
    void watch(xcb_window_t window);
    // Whether the events of `window` are selected: what changes on it is
    // announced from the moment the selection reached the server.
    bool watching(xcb_window_t window) const { return m_watched.count(window) != 0; }
    void onEvent(const Event& event);
    // The processes that have client windows, as last seen.
    const std::set<std::int32_t>& processes() const { return m_pids; }
    // _NET_ACTIVE_WINDOW as last announced, when it names a client in the
    // client list. Kept from the root's PropertyNotify events, so that a
    // command needs no round trip to learn which window has the focus; the
    // events of a change come before any key press that follows it.
    std::optional<xcb_window_t> activeWindow() const;
    // The same as the events dispatched so far tell it, whatever a press's
    // handler is being answered: for a press being dispatched now.
    std::optional<xcb_window_t> announcedActiveWindow() const { return clientOrNothing(m_active); }
    // While a hot key's press is handled, activeWindow() answers with the
    // window that was active when the key went down (XCB_WINDOW_NONE: none
    // was), as long as it is still a client: a press read late, after the
    // focus moved on, acts on the window it was typed in. Nothing answers
    // as now again. Returns what it answered with before, to be put back.
    std::optional<xcb_window_t> answerActiveAsAtPress(std::optional<xcb_window_t> window) {
        return std::exchange(m_activeAtPress, window);
    }
    // _NET_CLIENT_LIST as last announced, in its order.
    const std::vector<xcb_window_t>& listed() const { return m_listed; }
    // Reads the client list and the active window again: once the root's
    // property changes are selected, so that no change falls in between.
    void resync();

private:
    struct Client {
        std::int32_t pid = 0;
        bool minimized = false;
        bool listed = false;
    };
    // `window` when it is a client in the client list.
    std::optional<xcb_window_t> clientOrNothing(xcb_window_t window) const;
    void refreshList();
    void refreshActive();
    void stateChanged(xcb_window_t window);
    void destroyed(xcb_window_t window);
    // Announces processes that gained their first or lost their last client.
    void reconcileProcesses();
    bool hiddenAnnounced() { return m_wm.supports(m_atoms._NET_WM_STATE_HIDDEN); }

    const Connection& m_conn;
    const Atoms& m_atoms;
    ProcessIds& m_pidSource;
    WmSupport& m_wm;
    std::set<xcb_window_t> m_watched;
    std::map<xcb_window_t, Client> m_clients;
    std::set<std::int32_t> m_pids;
    std::int32_t m_activePid = 0;
    xcb_window_t m_active = XCB_WINDOW_NONE;
    std::optional<xcb_window_t> m_activeAtPress;
    std::vector<xcb_window_t> m_listed;
};

} // namespace halvorin::x11
