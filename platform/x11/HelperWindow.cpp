// Our own never-mapped window: server timestamps and waiting for the window manager.
#include "platform/x11/HelperWindow.h"

#include "platform/x11/ClientMessages.h"

namespace halvorin::x11 {

namespace {
constexpr std::chrono::milliseconds kTimestampTimeout{500};
} // namespace

HelperWindow::HelperWindow(Connection& conn, const Atoms& atoms, EventPump& pump)
    : m_conn(conn), m_atoms(atoms), m_pump(pump), m_window(create()) {}

xcb_window_t HelperWindow::create() {
    const xcb_window_t window = xcb_generate_id(m_conn.get());
    // Not override-redirect: window managers answer _NET_REQUEST_FRAME_EXTENTS
    // only for windows they would manage once mapped. It is never mapped.
    const std::uint32_t values[] = {XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(m_conn.get(), XCB_COPY_FROM_PARENT, window, m_conn.root(), -100, -100, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, values);
    static constexpr char kName[] = "halvorin helper";
    xcb_change_property(m_conn.get(), XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        sizeof kName - 1, kName);
    m_conn.flush();
    return window;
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
            return p && p->window == window && p->atom == atom;
        },
        timeout);
    // The answer to a request we stopped waiting for may still come, read
    // by whatever takes the events then; on the same window it would be
    // taken for the answer to the next request, and that one's for the one
    // after. Later requests are asked from a new window instead, so that an
    // answer can only ever be its own request's.
    if (!answered) {
        xcb_destroy_window(m_conn.get(), m_window);
        m_window = create();
    }
    return answered;
}

} // namespace halvorin::x11
