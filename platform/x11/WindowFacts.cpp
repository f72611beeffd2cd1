// What a command reads of a client window: kept while its reads are held,
// and kept current from the server's announcements for watched windows.
#include "platform/x11/WindowFacts.h"

#include "platform/x11/ClientStacking.h"
#include "platform/x11/Properties.h"
#include "platform/x11/SizeHints.h"

#include <xcb/xcb_icccm.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace halvorin::x11 {

namespace {

using HintsRequest = Request<xcb_get_property_reply>;

HintsRequest requestHints(const Connection& conn, xcb_window_t window) {
    return HintsRequest(conn, xcb_icccm_get_wm_normal_hints(conn.get(), window));
}

std::optional<bool> fixedFrom(HintsRequest& request) {
    auto reply = request.reply();
    if (!reply) return std::nullopt;
    xcb_size_hints_t hints{};
    if (!xcb_icccm_get_wm_size_hints_from_reply(&hints, reply.get())) return false;
    return sanitizeSizeHints(hints).fixedSize();
}

// Whether the server had handled request `request` when it sent an event
// that counts `handled` requests (both wrap around together).
bool handledBy(std::uint32_t request, std::uint32_t handled) {
    return static_cast<std::int32_t>(handled - request) >= 0;
}

} // namespace

void WindowFacts::release() {
    if (m_depth > 0 && --m_depth == 0) {
        m_kept.clear();
        m_stacking.reset();
    }
}

void WindowFacts::resync() {
    Request<xcb_query_tree_reply> request(m_conn, xcb_query_tree(m_conn.get(), m_conn.root()));
    auto tree = request.reply();
    m_topLevels.clear();
    if (!tree) return;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    m_topLevels.insert(children, children + xcb_query_tree_children_length(tree.get()));
}

WindowFacts::Known* WindowFacts::find(xcb_window_t window) {
    auto it = m_known.find(window);
    return it == m_known.end() ? nullptr : &it->second;
}

// ------------------------------------------------------------------ reads

const WindowFacts::Kept& WindowFacts::keep(xcb_window_t window) {
    // What the server announced before now is taken in first: a kept fact
    // is then what a fresh read would show.
    m_pump.drain();
    if (auto it = m_kept.find(window); it != m_kept.end()) return it->second;
    Kept kept = m_tracker.watching(window) ? collect(window) : readFresh(window);
    return m_kept[window] = std::move(kept);
}

WindowFacts::Kept WindowFacts::readFresh(xcb_window_t window) {
    // All requests first, then all replies: one round trip.
    FrameRequest frameRequest(m_conn, m_atoms, window);
    KindRequest kindRequest(m_conn, m_atoms, window);
    HintsRequest hintsRequest = requestHints(m_conn, window);
    Kept kept;
    kept.frame = frameRequest.read();
    kept.kind = kindRequest.read();
    kept.fixedSize = fixedFrom(hintsRequest);
    return kept;
}

void WindowFacts::askMissing(xcb_window_t window, Known& known) {
    if (!known.placement && !known.placementAsked) askPlacement(window, known);
    if (!known.margins && !known.marginsAsked) askMargins(window, known);
    if (!known.kind && !known.kindAsked) askKind(window, known);
    if (!known.fixedSize && !known.hintsAsked) askHints(window, known);
}

void WindowFacts::prefetch(xcb_window_t window) {
    if (!m_tracker.watching(window)) return;
    askMissing(window, m_known[window]);
    m_conn.flush();
}

WindowFacts::Kept WindowFacts::collect(xcb_window_t window) {
    Known& known = m_known[window];
    // Everything missing is asked for before any reply is read.
    askMissing(window, known);
    // Every reply is taken, whichever is missing.
    const bool placed = takePlacement(known);
    const bool margined = takeMargins(known);
    const bool kinded = takeKind(known);
    const bool hinted = takeHints(known);
    Kept kept;
    if (!placed || !margined || !kinded || !hinted) {
        // Gone: nothing of it is kept, and its DestroyNotify follows.
        m_known.erase(window);
        return kept;
    }
    kept.frame = frameOf(known);
    kept.kind = known.kind;
    kept.fixedSize = known.fixedSize;
    return kept;
}

void WindowFacts::askPlacement(xcb_window_t window, Known& known) {
    xcb_connection_t* c = m_conn.get();
    known.placementAsked.emplace(PlacementRequest{
        Request<xcb_get_geometry_reply>(m_conn, xcb_get_geometry(c, window)),
        Request<xcb_translate_coordinates_reply>(m_conn, xcb_translate_coordinates(c, window, m_conn.root(), 0, 0)),
        Request<xcb_query_tree_reply>(m_conn, xcb_query_tree(c, window))});
    known.placement.reset();
}

void WindowFacts::askMargins(xcb_window_t window, Known& known) {
    known.marginsAsked.emplace(MarginsRequest{requestProperty(m_conn, window, m_atoms._NET_FRAME_EXTENTS, 4),
                                              requestProperty(m_conn, window, m_atoms._GTK_FRAME_EXTENTS, 4)});
    known.margins.reset();
}

void WindowFacts::askKind(xcb_window_t window, Known& known) {
    known.kindAsked.emplace(m_conn, m_atoms, window);
    known.kind.reset();
}

void WindowFacts::askHints(xcb_window_t window, Known& known) {
    known.hintsAsked.emplace(requestHints(m_conn, window));
    known.fixedSize.reset();
}

bool WindowFacts::takePlacement(Known& known) {
    if (!known.placementAsked) return known.placement.has_value();
    PlacementRequest asked = std::move(*known.placementAsked);
    known.placementAsked.reset();
    auto geometry = asked.geometry.reply();
    auto origin = asked.origin.reply();
    auto tree = asked.tree.reply();
    if (!geometry || !origin || !tree) return false;
    Placement p;
    p.x = geometry->x;
    p.y = geometry->y;
    p.width = geometry->width;
    p.height = geometry->height;
    p.border = geometry->border_width;
    p.parent = tree->parent;
    // The origin is the client's inside on the root: the parent's inside
    // plus the client's place in it and its border.
    p.parentX = origin->dst_x - p.x - p.border;
    p.parentY = origin->dst_y - p.y - p.border;
    known.placement = p;
    return true;
}

bool WindowFacts::takeMargins(Known& known) {
    if (!known.marginsAsked) return known.margins.has_value();
    MarginsRequest asked = std::move(*known.marginsAsked);
    known.marginsAsked.reset();
    auto decorations = asked.decorations.reply();
    auto shadow = asked.shadow.reply();
    if (!decorations || !shadow) return false;
    known.margins = Margins{extentsOf(decorations.get()), extentsOf(shadow.get())};
    return true;
}

bool WindowFacts::takeKind(Known& known) {
    if (!known.kindAsked) return known.kind.has_value();
    KindRequest asked = std::move(*known.kindAsked);
    known.kindAsked.reset();
    known.kind = asked.read();
    return known.kind.has_value();
}

bool WindowFacts::takeHints(Known& known) {
    if (!known.hintsAsked) return known.fixedSize.has_value();
    HintsRequest asked = std::move(*known.hintsAsked);
    known.hintsAsked.reset();
    known.fixedSize = fixedFrom(asked);
    return known.fixedSize.has_value();
}

std::optional<ClientFrame> WindowFacts::frameOf(Known& known) {
    const Placement& p = *known.placement;
    const Margins& m = *known.margins;
    const RootRect client{p.parentX + p.x + p.border, p.parentY + p.y + p.border, p.width, p.height};
    ClientFrame frame = composeFrame(client, p.border, m.decorations, m.shadow);
    const bool framed = p.parent != m_conn.root();
    // Only a frame that is the root's child tells of its moves; deeper
    // ones, and decorations measured from the parent's size, are read
    // afresh by the next command.
    if (framed && (!m.decorations || !m_topLevels.count(p.parent))) known.placement.reset();
    if (framed && !m.decorations) frame.extents = measureParent(m_conn, p.parent, frame).value_or(Extents{});
    return frame;
}

std::shared_ptr<const WindowFacts::Frames> WindowFacts::framesNow(std::uint32_t sequence) {
    auto frames = std::make_shared<Frames>();
    for (auto& [window, known] : m_known) {
        // A reply to a request the server handled before the event tells of
        // the desktop then, and is already here; a later one may not.
        if (known.placementAsked && handledBy(known.placementAsked->tree.sequence(), sequence) && !takePlacement(known))
            continue;
        if (known.marginsAsked && handledBy(known.marginsAsked->shadow.sequence(), sequence) && !takeMargins(known))
            continue;
        if (!known.placement || !known.margins || known.placementAsked || known.marginsAsked) continue;
        const Placement& p = *known.placement;
        const Margins& m = *known.margins;
        // Decorations measured from a frame deeper than the root's child
        // would take a request, which could only tell of now.
        if (p.parent != m_conn.root() && (!m.decorations || !m_topLevels.count(p.parent))) continue;
        const RootRect client{p.parentX + p.x + p.border, p.parentY + p.y + p.border, p.width, p.height};
        frames->emplace(window, composeFrame(client, p.border, m.decorations, m.shadow));
    }
    return frames;
}

std::optional<ClientFrame> WindowFacts::frame(xcb_window_t window) {
    if (m_framesThen)
        if (auto it = m_framesThen->find(window); it != m_framesThen->end()) return it->second;
    if (m_depth > 0) return keep(window).frame;
    return readFrame(m_conn, m_atoms, window);
}

std::optional<WindowKind> WindowFacts::kind(xcb_window_t window) {
    if (m_depth > 0) return keep(window).kind;
    return readKind(m_conn, m_atoms, window);
}

std::optional<bool> WindowFacts::fixedSize(xcb_window_t window) {
    if (m_depth > 0) return keep(window).fixedSize;
    HintsRequest request = requestHints(m_conn, window);
    return fixedFrom(request);
}

WindowFacts::FrameAndKind WindowFacts::frameAndKind(xcb_window_t window) {
    if (m_depth > 0) {
        const Kept& kept = keep(window);
        return {kept.frame, kept.kind};
    }
    FrameRequest frameRequest(m_conn, m_atoms, window);
    KindRequest kindRequest(m_conn, m_atoms, window);
    auto frame = frameRequest.read();
    return {frame, kindRequest.read()};
}

std::optional<std::string> WindowFacts::title(xcb_window_t window) {
    m_pump.drain();
    Known* known = m_tracker.watching(window) ? &m_known[window] : nullptr;
    if (known && known->title) return known->title;
    TitleRequest request{requestProperty(m_conn, window, m_atoms._NET_WM_NAME, 256),
                         requestProperty(m_conn, window, XCB_ATOM_WM_NAME, 256)};
    auto netName = request.netName.reply();
    auto wmName = request.wmName.reply();
    if (!netName || !wmName) {
        // Gone: its DestroyNotify follows.
        if (known) m_known.erase(window);
        return std::nullopt;
    }
    std::string title = text(netName.get()).value_or(text(wmName.get()).value_or(std::string()));
    if (known) known->title = title;
    return title;
}

std::vector<xcb_window_t> WindowFacts::stacking() {
    if (m_stacking) return *m_stacking;
    auto list = ClientStackingRequest(m_conn, m_atoms).read();
    if (m_depth > 0) m_stacking = list;
    return list;
}

// ------------------------------------------------------------------ changes

void WindowFacts::forgetAll() {
    m_kept.clear();
    m_stacking.reset();
    m_framesThen.reset();
    // Our own request may change a place at once (a window no window
    // manager intercepts) while its announcement is still on its way: the
    // places are read again by the next command, behind it. What window
    // managers change in answer is announced as ever.
    for (auto& [window, known] : m_known) {
        known.placement.reset();
        known.placementAsked.reset();
    }
}

void WindowFacts::onEvent(const Event& event) {
    m_kept.clear();
    m_stacking.reset();
    if (const auto* c = std::get_if<ConfigureEvent>(&event)) configured(*c);
    else if (const auto* g = std::get_if<GravityEvent>(&event)) moved(*g);
    else if (const auto* t = std::get_if<TopLevelEvent>(&event)) topLevelChanged(*t);
    else if (const auto* p = std::get_if<PropertyEvent>(&event)) propertyChanged(*p);
    else if (const auto* r = std::get_if<ReparentEvent>(&event)) {
        if (Known* known = find(r->window)) askPlacement(r->window, *known);
    } else if (const auto* d = std::get_if<DestroyEvent>(&event)) {
        m_known.erase(d->window);
    }
}

WindowFacts::Placement* WindowFacts::placementToFollow(xcb_window_t window) {
    Known* known = find(window);
    if (!known) return nullptr;
    if (known->placementAsked) {
        // The reply may tell of the state before this change: ask after it.
        askPlacement(window, *known);
        return nullptr;
    }
    return known->placement ? &*known->placement : nullptr;
}

void WindowFacts::configured(const ConfigureEvent& event) {
    // The window manager's own (synthetic) notices carry root coordinates;
    // the server's real one comes as well.
    if (event.synthetic) return;
    Placement* p = placementToFollow(event.window);
    if (!p) return;
    p->x = event.x;
    p->y = event.y;
    p->width = event.width;
    p->height = event.height;
    p->border = event.border;
}

void WindowFacts::moved(const GravityEvent& event) {
    Placement* p = placementToFollow(event.window);
    if (!p) return;
    p->x = event.x;
    p->y = event.y;
}

void WindowFacts::topLevelChanged(const TopLevelEvent& event) {
    using Kind = TopLevelEvent::Kind;
    if (event.kind == Kind::arrived) m_topLevels.insert(event.window);
    if (event.kind == Kind::left) m_topLevels.erase(event.window);
    for (auto& [window, known] : m_known) {
        // A place still asked for may be inside this frame: asked again.
        if (known.placementAsked) {
            askPlacement(window, known);
            continue;
        }
        if (!known.placement || known.placement->parent != event.window) continue;
        if (event.kind == Kind::configured) {
            known.placement->parentX = event.x + event.border;
            known.placement->parentY = event.y + event.border;
        } else {
            // The frame left the root or came back to it: the client's
            // place is asked for again.
            askPlacement(window, known);
        }
    }
}

void WindowFacts::propertyChanged(const PropertyEvent& event) {
    Known* known = find(event.window);
    if (!known) return;
    const xcb_atom_t atom = event.atom;
    if (atom == m_atoms._NET_FRAME_EXTENTS || atom == m_atoms._GTK_FRAME_EXTENTS) {
        askMargins(event.window, *known);
    } else if (atom == m_atoms._NET_WM_WINDOW_TYPE || atom == m_atoms._NET_WM_STATE ||
               atom == XCB_ATOM_WM_TRANSIENT_FOR || atom == m_atoms.WM_STATE) {
        askKind(event.window, *known);
    } else if (atom == XCB_ATOM_WM_NORMAL_HINTS) {
        askHints(event.window, *known);
    } else if (atom == m_atoms._NET_WM_NAME || atom == XCB_ATOM_WM_NAME) {
        known->title.reset();
    }
}

} // namespace halvorin::x11
