// Our own never-mapped window: server timestamps and waiting for the window manager.
#include "platform/x11/HelperWindow.h"

#include "platform/x11/ClientMessages.h"

namespace halvorin::x11 {

namespace {
constexpr std::chrono::milliseconds kTimestampTimeout{500};
constexpr int kMaxUnanswered = 4;
} // namespace

HelperWindow::HelperWindow(Connection& conn, const Atoms& atoms, EventPump& pump)
    : m_conn(conn), m_atoms(atoms), m_pump(pump), m_window(xcb_generate_id(conn.get())) {
    // Not override-redirect: window managers answer _NET_REQUEST_FRAME_EXTENTS
    // only for windows they would manage once mapped. It is never mapped.
    const std::uint32_t values[] = {XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(conn.get(), XCB_COPY_FROM_PARENT, m_window, conn.root(), -100, -100, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, values);
    static constexpr char kName[] = "halvorin helper";
    xcb_change_property(conn.get(), XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        sizeof kName - 1, kName);
    conn.flush();
}

HelperWindow::~HelperWindow() {
    if (m_conn.broken()) return;
    xcb_destroy_window(m_conn.get(), m_window);
    m_conn.flush();
}

xcb_timestamp_t HelperWindow::serverTime() {
    xcb_change_property(m_conn.get(), XCB_PROP_MODE_APPEND, m_window, m_atoms._HALVORIN_TIMESTAMP, XCB_ATOM_STRING, 8,
                        0, nullptr);
    xcb_timestamp_t time = XCB_CURRENT_TIME;
    const xcb_window_t window = m_window;
    const xcb_atom_t atom = m_atoms._HALVORIN_TIMESTAMP;
    m_pump.waitFor(
        [&](const Event& event) {
            const auto* p = std::get_if<PropertyEvent>(&event);
            if (!p || p->window != window || p->atom != atom) return false;
            time = p->time;
            return true;
        },
        kTimestampTimeout);
    return time;
}

bool HelperWindow::awaitWindowManager(std::chrono::milliseconds timeout) {
    sendToWindowManager(m_conn, m_window, m_atoms._NET_REQUEST_FRAME_EXTENTS, {0, 0, 0, 0, 0});
    const xcb_window_t window = m_window;
    const xcb_atom_t atom = m_atoms._NET_FRAME_EXTENTS;
    const bool answered = m_pump.waitFor(
        [&](const Event& event) {
            const auto* p = std::get_if<PropertyEvent>(&event);
            if (!p || p->window != window || p->atom != atom) return false;
            if (m_unanswered > 0) {
                --m_unanswered; // a late answer to an earlier request
                return false;
            }
            return true;
        },
        timeout);
    // A window manager that stopped answering (or is gone) is not waited
    // for forever: after a few misses, old answers are no longer expected.
    if (!answered) m_unanswered = m_unanswered < kMaxUnanswered ? m_unanswered + 1 : 0;
    return answered;
}

} // namespace halvorin::x11
