// The on-screen window list.
#include "platform/x11/X11WindowServer.h"

#include "platform/x11/ClientStacking.h"
#include "platform/x11/Frames.h"
#include "platform/x11/Monitors.h"
#include "platform/x11/ProcessIds.h"

namespace halvorin::x11 {

namespace {

// Builds the window list in batches: requests for many windows go out together and their replies
// are read afterwards, which saves a round trip for each window. The root's stacking, desktop and
// tree come first, then the attributes that single out the overlays, then the details of every
// listed window. Each Entry carries its pending replies to the last loop, which drops what should
// not show and fills in the rest. No value means the server could not be asked; an empty list
// means nothing was on screen.
constexpr std::uint32_t kAllDesktops = 0xFFFFFFFF; // EWMH _NET_WM_DESKTOP: sticky

// WM_CLASS holds the instance name, then the class name: "term", "Term" gives "Term". A lone
// string is used as it is, and a missing one gives an empty name.
std::string className(const xcb_get_property_reply_t* reply) {
    auto names = strings(reply);
    return names.size() > 1 ? names[1] : names.empty() ? std::string() : names[0];
}

// The root's viewable override-redirect children, top-most first: menus,
// tool tips and panels of their own, drawn above every managed window.
std::vector<xcb_window_t> viewableOverlays(const Connection& conn, const xcb_query_tree_reply_t* tree) {
    // The server lists children bottom-most first, so both loops below walk backwards to get the
    // top-most first.
    const xcb_window_t* children = xcb_query_tree_children(tree);
    const int childCount = xcb_query_tree_children_length(tree);
    std::vector<Request<xcb_get_window_attributes_reply>> childAttributes;
    childAttributes.reserve(static_cast<std::size_t>(childCount));
    for (int i = childCount - 1; i >= 0; --i)
        childAttributes.emplace_back(conn, xcb_get_window_attributes(conn.get(), children[i]));
    std::vector<xcb_window_t> overlays;
    // Replies were stored in sending order, so k rises while i falls: with three children, k 0
    // belongs to child 2 and k 2 to child 0. A child destroyed since the tree was read has no
    // reply and is skipped.
    for (int i = childCount - 1, k = 0; i >= 0; --i, ++k) {
        auto reply = childAttributes[static_cast<std::size_t>(k)].reply();
        if (reply && reply->override_redirect && reply->map_state == XCB_MAP_STATE_VIEWABLE)
            overlays.push_back(children[i]);
    }
    return overlays;
}

} // namespace

std::optional<std::vector<platform::WindowInfo>> X11WindowServer::onScreenWindows() {
    const Connection& conn = m_ctx.conn;
    const Atoms& atoms = m_ctx.atoms;
    if (conn.broken()) return std::nullopt;

    ClientStackingRequest stackingRequest(conn, atoms);
    auto desktopRequest = requestProperty(conn, conn.root(), atoms._NET_CURRENT_DESKTOP, 1);
    Request<xcb_query_tree_reply> treeRequest(conn, xcb_query_tree(conn.get(), conn.root()));
    auto desktopReply = desktopRequest.reply();
    auto treeReply = treeRequest.reply();
    // Without the tree the overlays are unknown, so there is no list at all rather than a partial
    // one.
    if (!treeReply) return std::nullopt;
    const std::vector<xcb_window_t> stacking = stackingRequest.read();
    // If the window manager does not publish this, the value stays empty and the desktop test
    // below lets every window through.
    auto currentDesktop = value32(desktopReply.get(), XCB_ATOM_CARDINAL);

    struct Entry {
        xcb_window_t window;
        bool client;
        Request<xcb_get_window_attributes_reply> attributes;
        FrameRequest frame;
        // Asked for clients alone; overlays get a fixed layer and need no window type.
        std::optional<KindRequest> kind;
        PropertyRequest desktop, wmClass, netName, wmName;
    };
    // Building an Entry sends its requests at once and reads nothing, so the loops below put all
    // of them on their way before the last loop waits for the first.
    auto describe = [&](xcb_window_t w, bool client) {
        return Entry{w,
                     client,
                     Request<xcb_get_window_attributes_reply>(conn, xcb_get_window_attributes(conn.get(), w)),
                     FrameRequest(conn, atoms, w),
                     client ? std::optional<KindRequest>(KindRequest(conn, atoms, w)) : std::nullopt,
                     requestProperty(conn, w, atoms._NET_WM_DESKTOP, 1),
                     requestProperty(conn, w, XCB_ATOM_WM_CLASS, 64),
                     requestProperty(conn, w, atoms._NET_WM_NAME, 256),
                     requestProperty(conn, w, XCB_ATOM_WM_NAME, 256)};
    };

    const std::vector<xcb_window_t> overlays = viewableOverlays(conn, treeReply.get());
    std::vector<Entry> entries;
    entries.reserve(overlays.size() + stacking.size());
    for (xcb_window_t w : overlays) entries.push_back(describe(w, false));
    // The stacking list runs bottom to top; reversed, it continues the front-to-back order after
    // the overlays.
    for (auto it = stacking.rbegin(); it != stacking.rend(); ++it) entries.push_back(describe(*it, true));

    std::vector<xcb_window_t> windows;
    windows.reserve(entries.size());
    for (const auto& e : entries) windows.push_back(e.window);
    // Asked in the order of the entries, so that pids[i] belongs to entries[i] in the loop below.
    auto pids = m_ctx.pids.of(windows);
    const RootRect primary = m_ctx.monitors.primary();

    std::vector<platform::WindowInfo> out;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        Entry& e = entries[i];
        auto attributes = e.attributes.reply();
        auto frame = e.frame.read();
        auto kind = e.kind ? e.kind->read() : std::optional<WindowKind>();
        auto desktop = e.desktop.reply();
        auto wmClass = e.wmClass.reply();
        auto netName = e.netName.reply();
        auto wmName = e.wmName.reply();
        // A window can close or be unmapped after the lists were read. The overlays' map state is
        // tested a second time here, with newer attributes.
        if (!attributes || !frame || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
        platform::WindowInfo info;
        if (e.client) {
            // A client whose kind cannot be read is left out, like the desktop window.
            if (!kind || kind->effectiveType(atoms) == atoms._NET_WM_WINDOW_TYPE_DESKTOP) continue;
            auto on = value32(desktop.get(), XCB_ATOM_CARDINAL);
            // With desktop 1 current, a window on 0 is skipped, while one on 1, a sticky one or
            // one that names no desktop stays.
            if (on && currentDesktop && *on != kAllDesktops && *on != *currentDesktop) continue;
            info.layer = kind->layer(atoms);
            info.bounds = toAccessibility(frame->outer(), primary);
        } else {
            info.layer = platform::layer::kOverlay;
            // Override-redirect windows bypass the window manager and get no frame from it, so
            // their own rectangle is the whole of them.
            info.bounds = toAccessibility(frame->client, primary);
        }
        info.number = e.window;
        // An unknown process leaves ownerPid at its default; the window is still listed.
        if (pids[i]) info.ownerPid = *pids[i];
        info.ownerName = className(wmClass.get());
        // The UTF-8 _NET_WM_NAME wins over the older WM_NAME, and a window with neither gets an
        // empty name.
        info.name = text(netName.get()).value_or(text(wmName.get()).value_or(std::string()));
        out.push_back(std::move(info));
    }
    return out;
}

} // namespace halvorin::x11
