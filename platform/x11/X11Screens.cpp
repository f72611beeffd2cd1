// The displays in AppKit coordinates.
#include "platform/x11/X11Screens.h"

#include "platform/MainQueue.h"
#include "platform/qt/QtPanel.h"
#include "platform/x11/Frames.h"
#include "platform/x11/Monitors.h"

namespace halvorin::x11 {

namespace {

// Turns the cached monitor list into screens in AppKit coordinates, picks the one in use and
// announces changed layouts. Both public readers go through screens(), which rebuilds its list on
// each call and keeps just Qt's scales between calls. A change report posts one check to the main
// queue; that check compares a fresh list with m_published, position by position, by id and both
// frames, and a difference replaces m_published before the notification goes out.
bool sameLayout(const std::vector<platform::Screen>& a, const std::vector<platform::Screen>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].id != b[i].id || a[i].frame != b[i].frame || a[i].visibleFrame != b[i].visibleFrame) return false;
    return true;
}

} // namespace

X11Screens::X11Screens(Context& context, platform::NotificationCenter& center)
    : m_ctx(context), m_center(center), m_self(std::make_shared<X11Screens*>(this)) {
    // The baseline for the first check; with an empty one, that check would announce a change
    // though nothing had moved.
    m_published = screens();
}

X11Screens::~X11Screens() = default;

std::vector<platform::Screen> X11Screens::screens() {
    const auto& monitors = m_ctx.monitors.list();
    std::vector<platform::Screen> out;
    if (monitors.empty()) return out;
    // The first monitor anchors the conversion of all the others, so the empty case has to return
    // before front() is read.
    const RootRect primary = monitors.front().rect;
    std::vector<RootRect> rects;
    rects.reserve(monitors.size());
    for (const Monitor& m : monitors) rects.push_back(m.rect);
    // The scales are kept by position: m_scales[i] belongs to rects[i], so a mere reordering of
    // the monitors also asks Qt again. Each is asked at the monitor's centre: x 1920 and width
    // 2560 give 1920 + 1280 = 3200.
    if (rects != m_scaledFor) {
        // Qt draws the panels' content at its scale for the screen, from
        // the font resolution (Xft.dpi) or the scale the user asked for.
        m_scales.clear();
        for (const RootRect& r : rects)
            m_scales.push_back(qt::deviceRatioAt(QPointF(r.x + r.width / 2.0, r.y + r.height / 2.0)));
        m_scaledFor = std::move(rects);
    }
    out.reserve(monitors.size());
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const Monitor& m = monitors[i];
        platform::Screen s;
        s.id = m.id;
        s.frame = toAppKit(m.rect, primary);
        s.visibleFrame = toAppKit(m.workArea, primary);
        s.scale = m_scales[i];
        s.name = m.name;
        out.push_back(std::move(s));
    }
    return out;
}

std::optional<platform::Screen> X11Screens::mainScreen() {
    auto list = screens();
    if (list.empty()) return std::nullopt;
    const auto& monitors = m_ctx.monitors.list();
    // Compares in root coordinates, as the X server reports them, then answers with the AppKit
    // screen at the same index; this relies on screens() keeping the monitors' order.
    auto holding = [&](int x, int y) -> std::optional<platform::Screen> {
        for (std::size_t i = 0; i < monitors.size() && i < list.size(); ++i)
            if (monitors[i].rect.contains(x, y)) return list[i];
        return std::nullopt;
    };
    const Connection& conn = m_ctx.conn;
    auto active = readValue32(conn, conn.root(), m_ctx.atoms._NET_ACTIVE_WINDOW, XCB_ATOM_WINDOW);
    if (active && *active != XCB_WINDOW_NONE) {
        // An active window that has gone, or whose centre lies on no monitor, falls through to the
        // pointer.
        if (auto frame = readFrame(conn, m_ctx.atoms, *active)) {
            RootRect r = frame->outer();
            if (auto s = holding(r.x + r.width / 2, r.y + r.height / 2)) return s;
        }
    }
    Request<xcb_query_pointer_reply> pointer(conn, xcb_query_pointer(conn.get(), conn.root()));
    if (auto reply = pointer.reply())
        if (auto s = holding(reply->root_x, reply->root_y)) return s;
    return list.front();
}

void X11Screens::monitorsMayHaveChanged() {
    if (m_checkPending) return;
    m_checkPending = true;
    // m_self is the one lasting owner, so once this object is destroyed lock() gives null and the
    // queued check ends there.
    std::weak_ptr<X11Screens*> weak = m_self;
    m_ctx.queue.post([weak] {
        auto self = weak.lock();
        if (!self) return;
        X11Screens& screens = **self;
        // Cleared before the list is read, so that a change reported from here on queues a check
        // of its own.
        screens.m_checkPending = false;
        auto now = screens.screens();
        if (sameLayout(now, screens.m_published)) return;
        screens.m_published = std::move(now);
        screens.m_center.post(platform::notification::kDidChangeScreenParameters);
    });
}

} // namespace halvorin::x11
