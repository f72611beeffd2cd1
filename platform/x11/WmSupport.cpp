// The running EWMH window manager, if any, and what it supports.
#include "platform/x11/WmSupport.h"

#include "platform/x11/Properties.h"

namespace halvorin::x11 {

// Finds the running window manager through its check window and caches its name and supported
// atoms. Every question calls refresh first, which asks the server only when m_fresh is false.
// onEvent clears that flag, so the answers stay current only if events are passed to it.
bool WmSupport::running() {
    refresh();
    return m_running;
}

bool WmSupport::supports(xcb_atom_t atom) {
    refresh();
    return m_running && m_supported.count(atom) != 0;
}

std::string WmSupport::name() {
    refresh();
    return m_name;
}

void WmSupport::onEvent(const Event& event) {
    if (const auto* p = std::get_if<PropertyEvent>(&event)) {
        // Only marks the cache stale; several changes in a row cost one new read, at the next
        // question.
        if (p->window == m_conn.root() &&
            (p->atom == m_atoms._NET_SUPPORTING_WM_CHECK || p->atom == m_atoms._NET_SUPPORTED))
            m_fresh = false;
    } else if (const auto* d = std::get_if<DestroyEvent>(&event)) {
        if (d->window == m_check) m_fresh = false;
    }
}

void WmSupport::refresh() {
    if (m_fresh) return;
    // Set before the early returns, so that finding no window manager is cached as well.
    m_fresh = true;
    m_running = false;
    m_supported.clear();
    m_name.clear();
    m_check = XCB_WINDOW_NONE;

    auto checkRequest = requestProperty(m_conn, m_conn.root(), m_atoms._NET_SUPPORTING_WM_CHECK, 1);
    auto supportedRequest = requestProperty(m_conn, m_conn.root(), m_atoms._NET_SUPPORTED, 1024);
    auto checkReply = checkRequest.reply();
    auto check = value32(checkReply.get(), XCB_ATOM_WINDOW);
    if (!check || *check == XCB_WINDOW_NONE) return;

    // Hear of the check window's end, which is how a window manager that
    // dies without cleaning up shows it.
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_conn.get(), *check, XCB_CW_EVENT_MASK, &mask);
    // Asked after the event mask is selected, so that the window cannot vanish unnoticed between
    // this check and the selection.
    auto selfRequest = requestProperty(m_conn, *check, m_atoms._NET_SUPPORTING_WM_CHECK, 1);
    auto nameRequest = requestProperty(m_conn, *check, m_atoms._NET_WM_NAME, 256);
    auto selfReply = selfRequest.reply();
    if (value32(selfReply.get(), XCB_ATOM_WINDOW) != *check) return; // stale: the window manager is gone

    // Kept only once the window has proved valid; until then m_check is XCB_WINDOW_NONE.
    m_check = *check;
    m_running = true;
    auto nameReply = nameRequest.reply();
    m_name = text(nameReply.get()).value_or(std::string());
    auto supportedReply = supportedRequest.reply();
    // Without a readable list the window manager still counts as running, but supports is false
    // for every atom.
    if (auto atoms = values32(supportedReply.get(), XCB_ATOM_ATOM)) m_supported.insert(atoms->begin(), atoms->end());
}

} // namespace halvorin::x11
