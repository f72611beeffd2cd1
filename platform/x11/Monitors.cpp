// The monitors in root coordinates, each with the work area the struts leave.
#include "platform/x11/Monitors.h"

#include "platform/x11/Properties.h"
#include "platform/x11/Request.h"

#include <xcb/randr.h>
#include <xcb/xinerama.h>

#include <algorithm>
#include <string_view>

namespace halvorin::x11 {

namespace {

// Keeps a cached list of monitors, each with an id, a name, a rectangle and the area that docks
// and panels leave free. onEvent only marks the list stale and notifies; the next list() or
// primary() call rebuilds it in refresh. That takes heads from RandR, from Xinerama when it knows
// more of them, or else the whole root window, and then applies the struts gathered from the
// client windows. Where many windows or monitors are queried, all requests go out before the first
// reply is read, so the waiting does not grow with their number.
constexpr std::uint32_t kAllDesktops = 0xFFFFFFFF; // EWMH _NET_WM_DESKTOP: sticky

// FNV-1a: a stable number from a monitor's name.
std::uint32_t stableId(std::string_view key) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : key) {
        h ^= c;
        h *= 16777619u;
    }
    // Zero is replaced by 1, so no monitor gets the id 0.
    return h == 0 ? 1 : h;
}

// For example 1920x1080+1920+0 for a monitor to the right of another; serves as name and id source
// for heads without a name.
std::string geometryKey(const RootRect& r) {
    return std::to_string(r.width) + "x" + std::to_string(r.height) + "+" + std::to_string(r.x) + "+" +
           std::to_string(r.y);
}

} // namespace

// The reference is to the cache itself, whose elements are replaced by the next refresh; copy what
// must last longer.
const std::vector<Monitor>& Monitors::list() {
    refresh();
    return m_list;
}

// Relies on the list's order: randrMonitors puts the primary first, and Xinerama heads keep the
// server's order. The rectangle is empty when there is no list yet.
RootRect Monitors::primary() {
    const auto& monitors = list();
    return monitors.empty() ? RootRect{} : monitors.front().rect;
}

void Monitors::onEvent(const Event& event) {
    bool stale = false;
    if (std::holds_alternative<ScreenChangeEvent>(event)) {
        stale = true;
    } else if (const auto* p = std::get_if<PropertyEvent>(&event)) {
        // On the root, the client list, current desktop and work area matter; on other windows,
        // their struts and desktop do, since struts() reads all of these.
        if (p->window == m_conn.root())
            stale = p->atom == m_atoms._NET_CLIENT_LIST || p->atom == m_atoms._NET_CURRENT_DESKTOP ||
                    p->atom == m_atoms._NET_WORKAREA;
        else
            stale = p->atom == m_atoms._NET_WM_STRUT_PARTIAL || p->atom == m_atoms._NET_WM_STRUT ||
                    p->atom == m_atoms._NET_WM_DESKTOP;
    }
    if (!stale) return;
    // Cleared before onChange, so a handler that calls list() gets the new layout.
    m_fresh = false;
    if (onChange) onChange();
}

std::vector<Monitors::Head> Monitors::randrMonitors() {
    std::vector<Head> heads;
    if (!m_extensions.randr15) return heads;
    // The final 1 asks for active monitors only.
    Request<xcb_randr_get_monitors_reply> request(m_conn, xcb_randr_get_monitors(m_conn.get(), m_conn.root(), 1));
    auto reply = request.replyQuietly();
    if (!reply) return heads;
    struct Entry {
        Head head;
        bool primary;
        Request<xcb_get_atom_name_reply> name;
    };
    std::vector<Entry> entries;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem; xcb_randr_monitor_info_next(&it)) {
        const xcb_randr_monitor_info_t& m = *it.data;
        // A monitor without area could hold no window and would only disturb the count compared in
        // refresh.
        if (m.width == 0 || m.height == 0) continue;
        entries.push_back({{{}, {m.x, m.y, m.width, m.height}},
                           m.primary != 0,
                           Request<xcb_get_atom_name_reply>(m_conn, xcb_get_atom_name(m_conn.get(), m.name))});
    }
    for (auto& entry : entries) {
        // Atom names come with a length and no terminating zero. If the reply fails the name stays
        // empty and refresh falls back to the geometry.
        if (auto name = entry.name.reply())
            entry.head.name.assign(xcb_get_atom_name_name(name.get()),
                                   static_cast<std::size_t>(xcb_get_atom_name_name_length(name.get())));
    }
    // The primary monitor first, the others in the server's order.
    std::stable_partition(entries.begin(), entries.end(), [](const Entry& e) { return e.primary; });
    for (auto& entry : entries) heads.push_back(std::move(entry.head));
    return heads;
}

std::vector<Monitors::Head> Monitors::xineramaHeads() {
    std::vector<Head> heads;
    if (!m_extensions.xinerama) return heads;
    Request<xcb_xinerama_is_active_reply> active(m_conn, xcb_xinerama_is_active(m_conn.get()));
    Request<xcb_xinerama_query_screens_reply> screens(m_conn, xcb_xinerama_query_screens(m_conn.get()));
    auto activeReply = active.replyQuietly();
    auto screensReply = screens.replyQuietly();
    // The extension can be present yet inactive; its screens are then not used.
    if (!activeReply || !activeReply->state || !screensReply) return heads;
    for (auto it = xcb_xinerama_query_screens_screen_info_iterator(screensReply.get()); it.rem;
         xcb_xinerama_screen_info_next(&it)) {
        RootRect rect{it.data->x_org, it.data->y_org, it.data->width, it.data->height};
        if (rect.empty()) continue;
        // Mirrored heads show the same picture: one monitor.
        if (std::any_of(heads.begin(), heads.end(), [&](const Head& h) { return h.rect == rect; })) continue;
        heads.push_back({{}, rect});
    }
    return heads;
}

// Returns the struts that apply on the current desktop, followed by one for the window manager's
// own panels if the work area shows any. That last step compares against the struts already
// collected, so it must stay at the end.
std::vector<Strut> Monitors::struts(int rootWidth, int rootHeight) {
    std::vector<Strut> out;
    auto listRequest = requestProperty(m_conn, m_conn.root(), m_atoms._NET_CLIENT_LIST);
    auto desktopRequest = requestProperty(m_conn, m_conn.root(), m_atoms._NET_CURRENT_DESKTOP, 1);
    auto workAreaRequest = requestProperty(m_conn, m_conn.root(), m_atoms._NET_WORKAREA);
    auto listReply = listRequest.reply();
    auto desktopReply = desktopRequest.reply();
    auto workAreaReply = workAreaRequest.reply();
    auto clients = values32(listReply.get(), XCB_ATOM_WINDOW).value_or(std::vector<std::uint32_t>{});
    auto current = value32(desktopReply.get(), XCB_ATOM_CARDINAL);
    auto areas = values32(workAreaReply.get(), XCB_ATOM_CARDINAL).value_or(std::vector<std::uint32_t>{});
    // A window manager that publishes no work area may leave its docks out
    // of the client list too (i3): their struts are on the windows at the
    // top of the tree, or inside the frames it put them in.
    if (areas.empty())
        for (xcb_window_t w : topWindows())
            if (std::find(clients.begin(), clients.end(), w) == clients.end()) clients.push_back(w);
    // Holds one window's three requests in flight. With 50 windows, 150 requests are sent before
    // the first wait, instead of 150 separate round trips.
    struct Pending {
        PropertyRequest partial, full, desktop;
    };
    std::vector<Pending> pending;
    pending.reserve(clients.size());
    for (xcb_window_t w : clients)
        pending.push_back({requestProperty(m_conn, w, m_atoms._NET_WM_STRUT_PARTIAL, 12),
                           requestProperty(m_conn, w, m_atoms._NET_WM_STRUT, 4),
                           requestProperty(m_conn, w, m_atoms._NET_WM_DESKTOP, 1)});
    for (auto& p : pending) {
        auto partial = p.partial.reply();
        auto full = p.full.reply();
        auto desktop = p.desktop.reply();
        // A strut reserves space only on the desktop its window is on.
        auto on = value32(desktop.get(), XCB_ATOM_CARDINAL);
        // Skips a window only when both desktops are known and differ: desktop 1 is skipped while
        // 0 is current, but a window that names no desktop counts.
        if (on && current && *on != kAllDesktops && *on != *current) continue;
        // EWMH: _NET_WM_STRUT_PARTIAL wins over _NET_WM_STRUT.
        std::optional<Strut> strut;
        // A partial strut with too few values yields nothing, and the plain one is then tried.
        if (auto v = values32(partial.get(), XCB_ATOM_CARDINAL)) strut = Strut::fromPartial(*v);
        if (!strut)
            if (auto v = values32(full.get(), XCB_ATOM_CARDINAL)) strut = Strut::fromFull(*v, rootWidth, rootHeight);
        if (strut) out.push_back(*strut);
    }
    // The window manager's own panels (a toolbar, a taskbar) have no strut
    // window and show only in the current desktop's work area: four values
    // per desktop.
    const std::size_t at = 4 * static_cast<std::size_t>(current.value_or(0));
    // Desktop 2 uses values 8 to 11, so at least 12 must be there; an unknown current desktop is
    // taken as 0. A shorter list contributes no panel strut.
    if (at + 4 <= areas.size()) {
        // The cap of 65536 keeps position plus size from overflowing. It also exceeds any root
        // size, which is a 16-bit value, so a negative position stored as a huge unsigned number
        // is rejected by workAreaStrut.
        auto coordinate = [](std::uint32_t v) { return static_cast<int>(std::min<std::uint32_t>(v, 1u << 16)); };
        const RootRect area{coordinate(areas[at]), coordinate(areas[at + 1]), coordinate(areas[at + 2]),
                            coordinate(areas[at + 3])};
        if (auto own = workAreaStrut(area, out, rootWidth, rootHeight)) out.push_back(*own);
    }
    return out;
}

// Collects the root's children and then their children, two levels deep, which reaches clients
// held directly inside a frame.
std::vector<xcb_window_t> Monitors::topWindows() {
    std::vector<xcb_window_t> out;
    Request<xcb_query_tree_reply> rootTree(m_conn, xcb_query_tree(m_conn.get(), m_conn.root()));
    auto tree = rootTree.reply();
    if (!tree) return out;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    std::vector<Request<xcb_query_tree_reply>> inner;
    inner.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        out.push_back(children[i]);
        inner.emplace_back(m_conn, xcb_query_tree(m_conn.get(), children[i]));
    }
    for (auto& request : inner) {
        auto frame = request.reply();
        // A window can be destroyed between the two queries; it then simply adds no children.
        if (!frame) continue;
        // Points into the reply, so `frame` has to live until the insert has copied the ids.
        const xcb_window_t* held = xcb_query_tree_children(frame.get());
        out.insert(out.end(), held, held + xcb_query_tree_children_length(frame.get()));
    }
    return out;
}

void Monitors::refresh() {
    if (m_fresh) return;
    // Set before the server is asked: after a failed reply the old list stays in use until onEvent
    // marks it stale, rather than each call asking again.
    m_fresh = true;
    Request<xcb_get_geometry_reply> rootRequest(m_conn, xcb_get_geometry(m_conn.get(), m_conn.root()));
    auto rootReply = rootRequest.reply();
    if (!rootReply) {
        // The server is gone; keep the last list rather than none.
        return;
    }
    const int rootWidth = rootReply->width, rootHeight = rootReply->height;

    std::vector<Head> heads = randrMonitors();
    // Xinerama knows heads that RandR merges into one monitor (a nested
    // server with several screens, or RandR without monitor support).
    std::vector<Head> xinerama = xineramaHeads();
    bool named = true;
    // Strictly more, so on a tie RandR wins and its names are kept. One RandR monitor of 3840x1080
    // against two Xinerama heads of 1920x1080 gives two monitors identified by geometry.
    if (xinerama.size() > heads.size()) {
        heads = std::move(xinerama);
        named = false;
    }
    if (heads.empty()) {
        // With no head known, the root counts as one monitor. Its fixed name keeps the id the same
        // when the resolution changes.
        heads.push_back({"screen", {0, 0, rootWidth, rootHeight}});
        named = true;
    }

    auto reserved = struts(rootWidth, rootHeight);
    m_list.clear();
    for (const Head& head : heads) {
        Monitor m;
        m.name = head.name.empty() ? geometryKey(head.rect) : head.name;
        // An id made from a name survives a move or a new resolution; one made from geometry
        // changes with either.
        m.id = stableId(named && !head.name.empty() ? head.name : geometryKey(head.rect));
        m.rect = head.rect;
        m.workArea = workArea(head.rect, reserved, rootWidth, rootHeight);
        m_list.push_back(std::move(m));
    }
}

} // namespace halvorin::x11
