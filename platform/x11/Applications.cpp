// The running applications: the window manager's clients grouped by process.
#include "platform/x11/Applications.h"

#include "platform/Version.h"
#include "platform/x11/Frames.h"
#include "platform/x11/Properties.h"

#include <algorithm>
#include <map>

namespace halvorin::x11 {

std::vector<platform::RunningApplication> Applications::running() {
    // The client list as announced, and the entries made of it while no
    // change was heard: every window command asks, and the answer changes
    // only when windows come, go or change their class, type or state.
    m_pump.drain();
    if (!m_running) m_running = describe(m_tracker.listed());
    return *m_running;
}

std::vector<platform::RunningApplication> Applications::describe(const std::vector<xcb_window_t>& clients) {
    struct Pending {
        PropertyRequest wmClass, gtkId;
        KindRequest kind;
    };
    std::vector<Pending> pending;
    pending.reserve(clients.size());
    for (xcb_window_t w : clients)
        pending.push_back({requestProperty(m_conn, w, XCB_ATOM_WM_CLASS, 64),
                           requestProperty(m_conn, w, m_atoms._GTK_APPLICATION_ID, 64),
                           KindRequest(m_conn, m_atoms, w)});
    auto pids = m_pids.of(clients);

    std::vector<platform::RunningApplication> out;
    std::map<std::int32_t, std::size_t> index;
    for (std::size_t i = 0; i < clients.size(); ++i) {
        auto wmClass = pending[i].wmClass.reply();
        auto gtkId = pending[i].gtkId.reply();
        auto kind = pending[i].kind.read();
        if (!pids[i] || !kind) continue;
        const std::int32_t pid = *pids[i];
        auto it = index.find(pid);
        if (it == index.end()) {
            platform::RunningApplication app;
            app.pid = pid;
            app.activationPolicy = platform::ActivationPolicy::accessory;
            it = index.emplace(pid, out.size()).first;
            out.push_back(app);
        }
        platform::RunningApplication& app = out[it->second];
        if (kind->isNormal(m_atoms)) app.activationPolicy = platform::ActivationPolicy::regular;
        if (!app.bundleIdentifier.empty()) continue;
        // Our own windows carry the program's name in WM_CLASS; the rest of
        // the program knows us by our identifier.
        if (pid == m_ownPid) {
            app.bundleIdentifier = info::kIdentifier;
            app.name = info::kName;
            continue;
        }
        auto names = strings(wmClass.get());
        const std::string instance = names.size() > 0 ? names[0] : std::string();
        const std::string cls = names.size() > 1 ? names[1] : instance;
        if (auto entry = m_entries.find(text(gtkId.get()).value_or(std::string()), instance, cls)) {
            app.bundleIdentifier = entry->id;
            app.name = entry->name.empty() ? cls : entry->name;
        } else {
            app.bundleIdentifier = cls;
            app.name = cls;
        }
    }
    return out;
}

void Applications::onEvent(const Event& event) {
    if (m_found.empty() && !m_running) return;
    if (std::holds_alternative<DestroyEvent>(event)) {
        m_found.clear();
        m_running.reset();
        return;
    }
    const auto* p = std::get_if<PropertyEvent>(&event);
    if (!p) return;
    // What an entry is made of: the client list, each client's process,
    // class, desktop-file id and kind.
    const xcb_atom_t made[] = {
        m_atoms._NET_CLIENT_LIST,    m_atoms._NET_WM_PID,   XCB_ATOM_WM_CLASS,         m_atoms._GTK_APPLICATION_ID,
        m_atoms._NET_WM_WINDOW_TYPE, m_atoms._NET_WM_STATE, XCB_ATOM_WM_TRANSIENT_FOR, m_atoms.WM_STATE};
    if (std::find(std::begin(made), std::end(made), p->atom) != std::end(made)) {
        m_found.clear();
        m_running.reset();
    }
}

std::optional<platform::RunningApplication> Applications::find(std::int32_t pid) {
    m_pump.drain();
    if (auto it = m_found.find(pid); it != m_found.end()) return it->second;
    // The process's clients in the client list's order (the pids are
    // cached), so the entry comes out as running() would make it.
    const std::vector<xcb_window_t>& listed = m_tracker.listed();
    auto pids = m_pids.of(listed);
    std::vector<xcb_window_t> own;
    for (std::size_t i = 0; i < listed.size(); ++i)
        if (pids[i] == pid) own.push_back(listed[i]);
    for (auto& app : describe(own))
        if (app.pid == pid) return m_found[pid] = app;
    return std::nullopt;
}

std::optional<xcb_window_t> Applications::activeWindow() {
    m_pump.drain();
    return m_tracker.activeWindow();
}

std::optional<std::int32_t> Applications::activePid() {
    auto active = activeWindow();
    if (!active) return std::nullopt;
    return m_pids.of(*active);
}

} // namespace halvorin::x11
