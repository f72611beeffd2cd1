// Reading a client's visible frame and its type and state.
#include "platform/x11/Frames.h"

#include <algorithm>

namespace halvorin::x11 {

namespace {

// Reads a window's geometry, border and published margins and turns them into a ClientFrame, and
// reads its type and state into a WindowKind. Both request classes send their queries on
// construction and collect the answers in read(), so the queries share one wait.
// FrameRequest::read() passes the raw values through extentsOf and composeFrame, and falls back to
// measureParent when no decorations are published. ClientFrame then converts both ways: outer()
// gives the visible rectangle, and request() turns a wanted one back into a position and client
// size.
constexpr int kMaxClientSize = 32767;
// Larger values are no margin around a window on any screen: a client's or
// a window manager's mistake, read as none.
constexpr int kMaxMargin = 4096;

// Takes a long long so that a 32-bit CARDINAL too big for an int is still compared correctly
// before the cast. 4096 is kept; 4097 and -1 both become 0.
int margin(long long v) { return v < 0 || v > kMaxMargin ? 0 : static_cast<int>(v); }

} // namespace

std::optional<Extents> extentsOf(const xcb_get_property_reply_t* reply) {
    auto v = values32(reply, XCB_ATOM_CARDINAL);
    // Fewer than four values count as not published, which differs from four zeros: absent
    // decorations make FrameRequest::read() measure the parent, zeros do not.
    if (!v || v->size() < 4) return std::nullopt;
    return Extents{margin((*v)[0]), margin((*v)[1]), margin((*v)[2]), margin((*v)[3])};
}

ClientFrame composeFrame(const RootRect& client, int border, const std::optional<Extents>& decorations,
                         const std::optional<Extents>& margins) {
    ClientFrame frame;
    frame.client = client;
    frame.border = border;
    frame.extents = decorations.value_or(Extents{});
    if (margins) {
        // Set even when the margins are rejected below, so hasShadow tells that the client
        // publishes them, not that shadow is non-zero.
        frame.hasShadow = true;
        // Margins that leave nothing of the window are not margins.
        if (margins->left + margins->right < client.width && margins->top + margins->bottom < client.height)
            frame.shadow = *margins;
    }
    return frame;
}

RootRect ClientFrame::outer() const {
    const int borders = 2 * border;
    // Decorations and border lie outside the client and push the edge out; the shadow lies inside
    // it and pulls the edge in. A client of 800x600 at (105,130) with extents 5, 5, 30, 5 (left,
    // right, top, bottom) gives 810x635 at (100,100).
    return {client.x - border - extents.left + shadow.left, client.y - border - extents.top + shadow.top,
            client.width + borders + extents.left + extents.right - shadow.left - shadow.right,
            client.height + borders + extents.top + extents.bottom - shadow.top - shadow.bottom};
}

RootRect ClientFrame::request(const RootRect& visible) const {
    const int borders = 2 * border;
    // Inverts the size sums of outer(), so a term added there must be subtracted here. A visible
    // width of 810 with side extents of 5 and 5 gives a client width of 800.
    const int width = visible.width - extents.left - extents.right - borders + shadow.left + shadow.right;
    const int height = visible.height - extents.top - extents.bottom - borders + shadow.top + shadow.bottom;
    // The position leaves out border and extents because it names the corner of the decorated
    // frame, not of the client. The shadow still counts: with a left shadow of 20, a visible edge
    // at 120 needs the frame at 100. Clamping keeps at least 1 pixel when the decorations alone
    // exceed the wanted size.
    return {visible.x - shadow.left, visible.y - shadow.top, std::clamp(width, 1, kMaxClientSize),
            std::clamp(height, 1, kMaxClientSize)};
}

FrameRequest::FrameRequest(const Connection& conn, const Atoms& atoms, xcb_window_t window)
    : m_conn(conn), m_geometry(conn, xcb_get_geometry(conn.get(), window)),
      m_origin(conn, xcb_translate_coordinates(conn.get(), window, conn.root(), 0, 0)),
      m_tree(conn, xcb_query_tree(conn.get(), window)),
      m_extents(requestProperty(conn, window, atoms._NET_FRAME_EXTENTS, 4)),
      m_shadow(requestProperty(conn, window, atoms._GTK_FRAME_EXTENTS, 4)) {}

std::optional<ClientFrame> FrameRequest::read() {
    auto geometry = m_geometry.reply();
    auto origin = m_origin.reply();
    auto tree = m_tree.reply();
    auto extents = m_extents.reply();
    auto shadow = m_shadow.reply();
    // A property that is not set still gets a reply, an empty one, so missing extents do not end
    // the read here.
    if (!geometry || !origin || !tree || !extents || !shadow) return std::nullopt;
    // The translated origin is used because the geometry's own x and y are relative to the parent,
    // which may be the window manager's frame. It is the point inside the border, so the border is
    // accounted for separately.
    const RootRect client{origin->dst_x, origin->dst_y, geometry->width, geometry->height};
    const auto published = extentsOf(extents.get());
    ClientFrame frame = composeFrame(client, geometry->border_width, published, extentsOf(shadow.get()));
    // A parent that is the root means the client was not put in a frame, so there is nothing to
    // measure.
    if (!published && tree->parent != XCB_WINDOW_NONE && tree->parent != tree->root) {
        // A window manager that publishes no extents still draws its
        // decorations in the frame it put the client in.
        frame.extents = measureParent(m_conn, tree->parent, frame).value_or(Extents{});
    }
    // Otherwise a window manager that does not decorate (or has not yet).
    return frame;
}

std::optional<Extents> measureParent(const Connection& conn, xcb_window_t parent, const ClientFrame& frame) {
    Request<xcb_get_geometry_reply> geometryRequest(conn, xcb_get_geometry(conn.get(), parent));
    Request<xcb_translate_coordinates_reply> originRequest(
        conn, xcb_translate_coordinates(conn.get(), parent, conn.root(), 0, 0));
    auto geometry = geometryRequest.reply();
    auto origin = originRequest.reply();
    if (!geometry || !origin) return std::nullopt;
    const int border = geometry->border_width;
    // The translated origin lies inside the parent's border, so the rectangle is widened by it on
    // each side. A border of 1 around 810x635 at (100,100) gives 812x637 at (99,99).
    const RootRect around{origin->dst_x - border, origin->dst_y - border, geometry->width + 2 * border,
                          geometry->height + 2 * border};
    const RootRect& c = frame.client;
    // Each side is the gap between the client's outer border edge and the parent's. A client edge
    // beyond the parent's gives a negative gap, which margin() turns into 0.
    return Extents{
        margin(c.x - frame.border - around.x), margin(around.x + around.width - (c.x + c.width + frame.border)),
        margin(c.y - frame.border - around.y), margin(around.y + around.height - (c.y + c.height + frame.border))};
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
    // A missing property, or one of another type, reads as an empty list rather than as a failure.
    kind.types = values32(types.get(), XCB_ATOM_ATOM).value_or(std::vector<std::uint32_t>{});
    kind.states = values32(states.get(), XCB_ATOM_ATOM).value_or(std::vector<std::uint32_t>{});
    kind.transient = value32(transient.get(), XCB_ATOM_WINDOW).value_or(XCB_WINDOW_NONE) != XCB_WINDOW_NONE;
    // WM_STATE is its own property type, which is why the constructor keeps the atom for this
    // check.
    kind.wmState = value32(wmState.get(), m_wmStateAtom);
    return kind;
}

} // namespace halvorin::x11
