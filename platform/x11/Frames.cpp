// Reading a client's outer frame and its type and state.
#include "platform/x11/Frames.h"

namespace halvorin::x11 {

FrameRequest::FrameRequest(const Connection& conn, const Atoms& atoms, xcb_window_t window)
    : m_geometry(conn, xcb_get_geometry(conn.get(), window)),
      m_origin(conn, xcb_translate_coordinates(conn.get(), window, conn.root(), 0, 0)),
      m_extents(requestProperty(conn, window, atoms._NET_FRAME_EXTENTS, 4)) {}

std::optional<ClientFrame> FrameRequest::read() {
    auto geometry = m_geometry.reply();
    auto origin = m_origin.reply();
    auto extents = m_extents.reply();
    if (!geometry || !origin || !extents) return std::nullopt;
    ClientFrame frame;
    frame.client = {origin->dst_x, origin->dst_y, geometry->width, geometry->height};
    frame.border = geometry->border_width;
    // A window manager that does not decorate (or has not yet) sets no extents.
    if (auto v = values32(extents.get(), XCB_ATOM_CARDINAL); v && v->size() >= 4) {
        auto clamp = [](std::uint32_t x) { return static_cast<int>(x > 4096 ? 0 : x); };
        frame.extents = {clamp((*v)[0]), clamp((*v)[1]), clamp((*v)[2]), clamp((*v)[3])};
    }
    return frame;
}

KindRequest::KindRequest(const Connection& conn, const Atoms& atoms, xcb_window_t window)
    : m_types(requestProperty(conn, window, atoms._NET_WM_WINDOW_TYPE, 64)),
      m_states(requestProperty(conn, window, atoms._NET_WM_STATE, 64)),
      m_transient(requestProperty(conn, window, XCB_ATOM_WM_TRANSIENT_FOR, 1)),
      m_wmState(requestProperty(conn, window, atoms.WM_STATE, 2)), m_wmStateAtom(atoms.WM_STATE) {}

std::optional<WindowKind> KindRequest::read() {
    auto types = m_types.reply();
    auto states = m_states.reply();
    auto transient = m_transient.reply();
    auto wmState = m_wmState.reply();
    if (!types || !states || !transient || !wmState) return std::nullopt;
    WindowKind kind;
    kind.types = values32(types.get(), XCB_ATOM_ATOM).value_or(std::vector<std::uint32_t>{});
    kind.states = values32(states.get(), XCB_ATOM_ATOM).value_or(std::vector<std::uint32_t>{});
    kind.transient = value32(transient.get(), XCB_ATOM_WINDOW).value_or(XCB_WINDOW_NONE) != XCB_WINDOW_NONE;
    kind.wmState = value32(wmState.get(), m_wmStateAtom);
    return kind;
}

} // namespace halvorin::x11
