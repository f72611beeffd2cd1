// Follows the window manager's clients: appearing, going, minimised, active.
#include "platform/x11/ClientTracker.h"

#include "platform/x11/Frames.h"
#include "platform/x11/Properties.h"

#include <vector>

namespace halvorin::x11 {

namespace {
constexpr std::uint32_t kWithdrawnState = 0; // ICCCM 4.1.3.1
}

ClientTracker::ClientTracker(const Connection& conn, const Atoms& atoms, ProcessIds& pids, WmSupport& wm)
    : m_conn(conn), m_atoms(atoms), m_pidSource(pids), m_wm(wm) {
    refreshList();
    refreshActive();
}

void ClientTracker::watch(xcb_window_t window) {
    if (!m_watched.insert(window).second) return;
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    // On a window that is already gone this fails with BadWindow, which the
    // connection takes as the ordinary answer it is.
    xcb_change_window_attributes(m_conn.get(), window, XCB_CW_EVENT_MASK, &mask);
}

void ClientTracker::onEvent(const Event& event) {
    if (const auto* p = std::get_if<PropertyEvent>(&event)) {
        if (p->window == m_conn.root()) {
            if (p->atom == m_atoms._NET_CLIENT_LIST) refreshList();
            else if (p->atom == m_atoms._NET_ACTIVE_WINDOW) refreshActive();
        } else if (p->atom == m_atoms.WM_STATE || p->atom == m_atoms._NET_WM_STATE) {
            stateChanged(p->window);
        } else if (p->atom == m_atoms._NET_WM_PID) {
            if (auto it = m_clients.find(p->window); it != m_clients.end()) {
                it->second.pid = m_pidSource.of(p->window).value_or(0);
                reconcileProcesses();
            }
        }
    } else if (const auto* d = std::get_if<DestroyEvent>(&event)) {
        destroyed(d->window);
    }
}

void ClientTracker::refreshList() {
    auto listed = readValues32(m_conn, m_conn.root(), m_atoms._NET_CLIENT_LIST, XCB_ATOM_WINDOW)
                      .value_or(std::vector<std::uint32_t>{});
    std::set<xcb_window_t> now(listed.begin(), listed.end());
    m_listed.assign(listed.begin(), listed.end());

    std::vector<xcb_window_t> fresh;
    for (xcb_window_t w : listed) {
        auto it = m_clients.find(w);
        if (it == m_clients.end()) fresh.push_back(w);
        else it->second.listed = true;
    }
    if (!fresh.empty()) {
        for (xcb_window_t w : fresh) watch(w);
        std::vector<KindRequest> kinds;
        kinds.reserve(fresh.size());
        for (xcb_window_t w : fresh) kinds.emplace_back(m_conn, m_atoms, w);
        auto pids = m_pidSource.of(fresh);
        for (std::size_t i = 0; i < fresh.size(); ++i) {
            auto kind = kinds[i].read();
            if (!kind) continue; // gone before we looked
            m_clients[fresh[i]] = {pids[i].value_or(0), kind->minimized(m_atoms, hiddenAnnounced()), true};
        }
    }

    // A client that left the list was withdrawn or destroyed, unless it
    // keeps its WM_STATE: then the window manager let go of it while
    // exiting (ICCCM 4.1.3.1), and the next one will manage it again.
    std::vector<xcb_window_t> gone;
    for (auto& [w, client] : m_clients) {
        if (now.count(w)) continue;
        client.listed = false;
        auto kind = readKind(m_conn, m_atoms, w);
        if (!kind || !kind->wmState || *kind->wmState == kWithdrawnState) gone.push_back(w);
    }
    for (xcb_window_t w : gone) destroyed(w);
    reconcileProcesses();
}

void ClientTracker::resync() {
    refreshList();
    refreshActive();
}

std::optional<xcb_window_t> ClientTracker::activeWindow() const {
    return clientOrNothing(m_activeAtPress.value_or(m_active));
}

std::optional<xcb_window_t> ClientTracker::clientOrNothing(xcb_window_t window) const {
    // With the focus on nothing, window managers leave a closed window's
    // number there (openbox) or one that is no window at all (xfwm4).
    auto it = m_clients.find(window);
    if (window == XCB_WINDOW_NONE || it == m_clients.end() || !it->second.listed) return std::nullopt;
    return window;
}

void ClientTracker::refreshActive() {
    auto active = readValue32(m_conn, m_conn.root(), m_atoms._NET_ACTIVE_WINDOW, XCB_ATOM_WINDOW);
    const xcb_window_t before = m_active;
    m_active = active.value_or(XCB_WINDOW_NONE);
    if (!active || *active == XCB_WINDOW_NONE) return;
    if (m_active != before && onActiveWindowChanged) onActiveWindowChanged(m_active);
    std::int32_t pid = m_pidSource.of(*active).value_or(0);
    if (pid == 0 || pid == m_activePid) return;
    m_activePid = pid;
    if (onActivated) onActivated(pid);
}

void ClientTracker::stateChanged(xcb_window_t window) {
    auto it = m_clients.find(window);
    if (it == m_clients.end()) return;
    auto kind = readKind(m_conn, m_atoms, window);
    if (!kind) return; // its DestroyNotify follows
    Client& client = it->second;
    if (!client.listed && (!kind->wmState || *kind->wmState == kWithdrawnState)) {
        destroyed(window);
        reconcileProcesses();
        return;
    }
    bool minimized = kind->minimized(m_atoms, hiddenAnnounced());
    if (minimized == client.minimized) return;
    client.minimized = minimized;
    if (onMinimizedChanged) onMinimizedChanged(window, client.pid, minimized);
}

void ClientTracker::destroyed(xcb_window_t window) {
    const bool watched = m_watched.erase(window) != 0;
    auto it = m_clients.find(window);
    if (it == m_clients.end()) {
        // A window watched for an observer that never became a client.
        if (watched && onDestroyed) onDestroyed(window, 0);
        return;
    }
    std::int32_t pid = it->second.pid;
    m_clients.erase(it);
    if (onDestroyed) onDestroyed(window, pid);
    reconcileProcesses();
}

void ClientTracker::reconcileProcesses() {
    std::set<std::int32_t> now;
    for (const auto& [w, client] : m_clients)
        if (client.pid > 0) now.insert(client.pid);
    for (std::int32_t pid : now)
        if (!m_pids.count(pid) && onLaunched) onLaunched(pid);
    for (std::int32_t pid : m_pids)
        if (!now.count(pid) && onTerminated) onTerminated(pid);
    m_pids = std::move(now);
    if (!m_pids.count(m_activePid)) m_activePid = 0;
}

} // namespace halvorin::x11
