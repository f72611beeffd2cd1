// The running applications: the window manager's clients grouped by
// process, named after their desktop files.
#pragma once

#include "platform/Workspace.h"
#include "platform/x11/Atoms.h"
#include "platform/x11/ClientTracker.h"
#include "platform/x11/Connection.h"
#include "platform/x11/DesktopEntries.h"
#include "platform/x11/EventPump.h"
#include "platform/x11/ProcessIds.h"

#include <unistd.h>

#include <map>
#include <optional>
#include <vector>

namespace halvorin::x11 {

class Applications {
public:
    Applications(const Connection& conn, const Atoms& atoms, ProcessIds& pids, ClientTracker& tracker, EventPump& pump)
        : m_conn(conn), m_atoms(atoms), m_pids(pids), m_tracker(tracker), m_pump(pump) {}

    // One entry per process with a client in _NET_CLIENT_LIST, in the order
    // of its first client there (the order windows were first managed).
    // The bundle identifier is the desktop-file id, else the WM_CLASS class;
    // the name the desktop file's, else the class. Our own process is
    // always our identifier and name, whatever its windows say. An application is regular
    // when it has a normal window that is not kept off the taskbar. Kept,
    // as find() keeps its entries, until the program hears of a change.
    std::vector<platform::RunningApplication> running();
    // The entry running() would give for `pid`, reading only that
    // process's clients (one round trip), and kept until the program hears
    // of a change to the client list or to a client's class, type or state.
    std::optional<platform::RunningApplication> find(std::int32_t pid);
    // From the event pump: forgets what running() and find() kept once it
    // may be stale.
    void onEvent(const Event& event);
    // _NET_ACTIVE_WINDOW, when that names a client the window manager
    // manages. With the focus on nothing (the last window that could take it
    // closed, and one that takes none left, as a plain xclock), window
    // managers leave a closed window's number there (openbox), or one that
    // is no window at all (xfwm4): then no window is active. Kept from
    // events: the events already received are taken in first, no round trip.
    std::optional<xcb_window_t> activeWindow();
    // The process of the active window.
    std::optional<std::int32_t> activePid();

private:
    // One entry per process among `clients` (in their order), as running() describes them.
    std::vector<platform::RunningApplication> describe(const std::vector<xcb_window_t>& clients);

    const Connection& m_conn;
    const Atoms& m_atoms;
    ProcessIds& m_pids;
    ClientTracker& m_tracker;
    EventPump& m_pump;
    DesktopEntries m_entries;
    std::map<std::int32_t, platform::RunningApplication> m_found;
    std::optional<std::vector<platform::RunningApplication>> m_running;
    std::int32_t m_ownPid = static_cast<std::int32_t>(::getpid());
};

} // namespace halvorin::x11
