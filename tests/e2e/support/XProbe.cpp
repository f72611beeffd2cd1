// The tests' own connection to their X server.
#include "e2e/support/XProbe.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace halvorin::e2e {

namespace {

// Speaks to one X server over its own xcb connection, reading what the window manager publishes
// and sending it requests as a pager would. Reads keep their replies in own(), so a window that
// has vanished gives an empty result and not an exception. Requests go through sendToRoot() and
// return before they take effect, so a test that needs the effect waits with waitFor(). That wait
// is woken by X events, which arrive only for windows selected beforehand, the root in the
// constructor and others through watch(). Outside serverTime() the events are mere wake-ups: they
// are dropped and the state is read afresh.
struct Free {
    void operator()(void* p) const { std::free(p); }
};
// xcb hands out replies and events as malloc'ed blocks, so they have to go back through free() and
// not delete.
template <class T>
using Owned = std::unique_ptr<T, Free>;

// Takes a reply and drops its error. The error is taken by reference: as a
// plain argument it could be read before the reply call has set it.
template <class R>
Owned<R> own(R* r, xcb_generic_error_t*& e) {
    // On success the error is null and free() does nothing; on failure the reply is null and the
    // caller sees an empty Owned.
    std::free(e);
    e = nullptr;
    return Owned<R>(r);
}

} // namespace

XProbe::XProbe(const std::string& display) {
    int screen = 0;
    m_conn = xcb_connect(display.c_str(), &screen);
    if (!m_conn || xcb_connection_has_error(m_conn)) {
        // A failed xcb_connect still returns an object that needs xcb_disconnect. The destructor
        // does not run when the constructor throws, so it is released here.
        if (m_conn) xcb_disconnect(m_conn);
        m_conn = nullptr;
        throw std::runtime_error("cannot connect to " + display);
    }
    // The display name may carry a screen number: ":5.1" sets screen to 1, so the loop steps once,
    // to the second root. it.rem ends the walk if the server has fewer screens.
    auto it = xcb_setup_roots_iterator(xcb_get_setup(m_conn));
    for (int i = 0; i < screen && it.rem; ++i) xcb_screen_next(&it);
    m_root = it.data->root;
    // Property changes on the root announce new client lists and active windows, substructure
    // events the coming, mapping and going of top-level windows. Without them waitFor() would
    // sleep through such changes.
    const std::uint32_t rootMask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_conn, m_root, XCB_CW_EVENT_MASK, &rootMask);
    // A window that is never mapped. serverTime() changes a property on it to get a timestamp, and
    // windowManagerAnswers() has the window manager write its reply there; both depend on its
    // property events.
    m_own = xcb_generate_id(m_conn);
    const std::uint32_t ownMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(m_conn, XCB_COPY_FROM_PARENT, m_own, m_root, -10, -10, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &ownMask);
    // The round trip makes sure the server has handled the event selections before a test goes on,
    // so no later change slips by unheard.
    sync();
}

XProbe::~XProbe() {
    if (m_conn) xcb_disconnect(m_conn);
}

// Interns with only_if_exists 0, so a name new to the server gets its atom now. Atoms keep their
// value while this connection is open, which is why one request per name is enough.
xcb_atom_t XProbe::atom(const std::string& name) {
    if (auto it = m_atoms.find(name); it != m_atoms.end()) return it->second;
    xcb_generic_error_t* e = nullptr;
    auto reply = own(xcb_intern_atom_reply(m_conn, xcb_intern_atom(m_conn, 0, name.size(), name.c_str()), &e), e);
    xcb_atom_t a = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    m_atoms[name] = a;
    return a;
}

// Reads a 32-bit property. nullopt means no such window, no such property or another format; an
// existing property of a different type comes back from the server without data and so as an empty
// vector. Callers that take the first value have to check for both. At most 4096 values are read
// and a longer list is cut there.
std::optional<std::vector<std::uint32_t>> XProbe::values(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
    xcb_generic_error_t* e = nullptr;
    auto reply = own(xcb_get_property_reply(m_conn, xcb_get_property(m_conn, 0, window, property, type, 0, 4096), &e),
                     e);
    if (!reply || reply->type == XCB_ATOM_NONE || reply->format != 32) return std::nullopt;
    auto* data = static_cast<std::uint32_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes: a list of two windows reports 8, which makes two values.
    return std::vector<std::uint32_t>(data, data + xcb_get_property_value_length(reply.get()) / 4);
}

std::vector<xcb_window_t> XProbe::clientList() {
    auto v = values(m_root, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
    return v ? std::vector<xcb_window_t>(v->begin(), v->end()) : std::vector<xcb_window_t>{};
}

// EWMH keeps this list from bottom to top, so it is read backwards: 10, 20, 30 becomes 30, 20, 10.
std::vector<xcb_window_t> XProbe::stackingFrontToBack() {
    auto v = values(m_root, atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
    return v ? std::vector<xcb_window_t>(v->rbegin(), v->rend()) : std::vector<xcb_window_t>{};
}

std::optional<xcb_window_t> XProbe::activeWindow() {
    auto v = values(m_root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
    // A window manager may state that nothing is active by writing window 0, which counts the same
    // as a missing property.
    if (!v || v->empty() || v->front() == XCB_WINDOW_NONE) return std::nullopt;
    return v->front();
}

std::optional<std::uint32_t> XProbe::cardinal(xcb_window_t window, const std::string& property) {
    auto v = values(window, atom(property), XCB_ATOM_CARDINAL);
    if (!v || v->empty()) return std::nullopt;
    return v->front();
}

// The property's type is WM_STATE as well, not CARDINAL. By ICCCM the first value is 0 for
// withdrawn, 1 for normal and 3 for iconic.
std::optional<std::uint32_t> XProbe::wmState(xcb_window_t window) {
    auto v = values(window, atom("WM_STATE"), atom("WM_STATE"));
    if (!v || v->empty()) return std::nullopt;
    return v->front();
}

bool XProbe::hasState(xcb_window_t window, const std::string& state) {
    auto states = values(window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM).value_or(std::vector<std::uint32_t>{});
    return std::find(states.begin(), states.end(), atom(state)) != states.end();
}

bool XProbe::viewable(xcb_window_t window) {
    // A window is viewable once it and every ancestor are mapped. Window
    // managers nest clients in frames (xfwm4 two deep), whose mapping only
    // their own selectors hear of: watch the whole chain up to the root.
    for (xcb_window_t w = window; w != m_root && w != XCB_WINDOW_NONE;) {
        // Selected before the query, so that a change after the answer still raises an event and
        // wakes a waiting waitFor().
        watch(w);
        xcb_generic_error_t* treeError = nullptr;
        auto tree = own(xcb_query_tree_reply(m_conn, xcb_query_tree(m_conn, w), &treeError), treeError);
        if (!tree) return false;
        w = tree->parent;
    }
    // Asked only once the whole chain is watched: an ancestor mapped before this shows in the
    // answer, one mapped later sends an event. A mapped client in an unmapped frame is not yet
    // viewable.
    xcb_generic_error_t* e = nullptr;
    auto reply = own(xcb_get_window_attributes_reply(m_conn, xcb_get_window_attributes(m_conn, window), &e), e);
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

// Asking for the attributes of a missing window is an error and gives no reply. An unmapped window
// still exists.
bool XProbe::exists(xcb_window_t window) {
    xcb_generic_error_t* e = nullptr;
    auto reply = own(xcb_get_window_attributes_reply(m_conn, xcb_get_window_attributes(m_conn, window), &e), e);
    return reply != nullptr;
}

bool XProbe::windowManagerRunning() {
    auto check = values(m_root, atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW);
    if (!check || check->empty()) return false;
    // Window managers may name the check window on the root before they
    // set its own property: hear of that, and of its destruction.
    watch(check->front());
    // The check window has to name itself too. A root property left behind by a window manager
    // that has ended points to a window that is gone or does not do so.
    auto self = values(check->front(), atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW);
    return self && !self->empty() && self->front() == check->front();
}

bool XProbe::supported(const std::string& name) {
    auto list = values(m_root, atom("_NET_SUPPORTED"), XCB_ATOM_ATOM).value_or(std::vector<std::uint32_t>{});
    return std::find(list.begin(), list.end(), atom(name)) != list.end();
}

// Returns the first listed window of the process that is in normal state and viewable. An
// iconified or not yet mapped one is passed over and the search goes on, since a process may own
// several.
std::optional<xcb_window_t> XProbe::managedWindowOf(std::uint32_t pid) {
    for (xcb_window_t w : clientList()) {
        // Its _NET_WM_PID and WM_STATE may still be on their way: hear of them.
        watch(w);
        if (cardinal(w, "_NET_WM_PID") != pid) continue;
        if (wmState(w) == 1u && viewable(w)) return w;
    }
    return std::nullopt;
}

// Text for failure messages. A pid of 0 stands for none given, and WM_STATE 99, which ICCCM does
// not define, for a missing property.
std::string XProbe::describe() {
    std::string out = "clients:";
    for (xcb_window_t w : clientList())
        out += " " + std::to_string(w) + "(pid " + std::to_string(cardinal(w, "_NET_WM_PID").value_or(0)) +
               ", WM_STATE " + std::to_string(wmState(w).value_or(99)) + ", viewable " + std::to_string(viewable(w)) +
               ")";
    // With a window manager that reparents, these are its frames and not the clients listed above,
    // so both lists are needed to see where a window is stuck.
    out += "\ntop-level windows:";
    xcb_generic_error_t* e = nullptr;
    auto tree = own(xcb_query_tree_reply(m_conn, xcb_query_tree(m_conn, m_root), &e), e);
    if (tree) {
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            xcb_generic_error_t* ae = nullptr;
            auto a = own(xcb_get_window_attributes_reply(m_conn, xcb_get_window_attributes(m_conn, children[i]), &ae),
                         ae);
            // A window may go away between the tree query and this one.
            if (!a) continue;
            out += " " + std::to_string(children[i]) + "(map " + std::to_string(a->map_state) + ", override " +
                   std::to_string(a->override_redirect) + ", pid " +
                   std::to_string(cardinal(children[i], "_NET_WM_PID").value_or(0)) + ")";
        }
    }
    return out + "\n";
}

// Builds the frame from the client area outwards, by the border and then by the extents the window
// manager publishes. A window without extents counts as undecorated.
std::optional<Rect> XProbe::outerFrame(xcb_window_t window) {
    xcb_generic_error_t* e1 = nullptr;
    xcb_generic_error_t* e2 = nullptr;
    // Both requests leave before either reply is awaited, which costs one round trip instead of
    // two.
    auto geometryCookie = xcb_get_geometry(m_conn, window);
    // The geometry's own x and y are relative to the parent, which may be a frame, so the origin
    // is translated to the root.
    auto originCookie = xcb_translate_coordinates(m_conn, window, m_root, 0, 0);
    auto geometry = own(xcb_get_geometry_reply(m_conn, geometryCookie, &e1), e1);
    auto origin = own(xcb_translate_coordinates_reply(m_conn, originCookie, &e2), e2);
    if (!geometry || !origin) return std::nullopt;
    auto extents =
        values(window, atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL).value_or(std::vector<std::uint32_t>{0, 0, 0, 0});
    if (extents.size() < 4) extents = {0, 0, 0, 0};
    const double b = geometry->border_width;
    // EWMH orders the extents left, right, top, bottom. A client of 800x600 at (105, 130) with no
    // border and extents 5, 5, 30, 5 gives a frame of 810x635 at (100, 100).
    const double left = extents[0], right = extents[1], top = extents[2], bottom = extents[3];
    return Rect(origin->dst_x - b - left, origin->dst_y - b - top, geometry->width + 2 * b + left + right,
                geometry->height + 2 * b + top + bottom);
}

// Windows that draw their own shadow publish its width in _GTK_FRAME_EXTENTS; the shadow is part
// of the window but not of what the user sees as its edge. An outer frame of 852x652 at (0, 0)
// with margins 26, 26, 23, 29 leaves 800x600 at (26, 23). Without margins the outer frame is the
// answer.
std::optional<Rect> XProbe::visibleFrame(xcb_window_t window) {
    auto outer = outerFrame(window);
    auto margins = values(window, atom("_GTK_FRAME_EXTENTS"), XCB_ATOM_CARDINAL);
    if (!outer || !margins || margins->size() < 4) return outer;
    const double left = (*margins)[0], right = (*margins)[1], top = (*margins)[2], bottom = (*margins)[3];
    return Rect(outer->minX() + left, outer->minY() + top, outer->width() - left - right,
                outer->height() - top - bottom);
}

// Climbs to the ancestor that is a direct child of the root and measures that one, so the result
// rests on the real frame window and not on the extents published for the client. A window that
// was not reparented is its own holder.
std::optional<Rect> XProbe::holderFrame(xcb_window_t window) {
    for (;;) {
        xcb_generic_error_t* e = nullptr;
        auto tree = own(xcb_query_tree_reply(m_conn, xcb_query_tree(m_conn, window), &e), e);
        if (!tree) return std::nullopt;
        if (tree->parent == m_root) return outerFrame(window);
        window = tree->parent;
    }
}

// How much wider and taller the outer frame is than the client area. A border of 1 with extents 5,
// 5, 30, 5 gives 12 by 37; a missing window gives zero.
Size XProbe::decorations(xcb_window_t window) {
    xcb_generic_error_t* e = nullptr;
    auto geometry = own(xcb_get_geometry_reply(m_conn, xcb_get_geometry(m_conn, window), &e), e);
    auto extents = values(window, atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL).value_or(std::vector<std::uint32_t>{});
    if (extents.size() < 4) extents = {0, 0, 0, 0};
    const double b = geometry ? geometry->border_width : 0;
    return {2 * b + extents[0] + extents[1], 2 * b + extents[2] + extents[3]};
}

// Collects the viewable override-redirect windows directly below the root, which are those a
// window manager leaves alone. They come in the server's stacking order, lowest first.
std::vector<XProbe::Overlay> XProbe::overlays() {
    std::vector<Overlay> out;
    xcb_generic_error_t* e = nullptr;
    auto tree = own(xcb_query_tree_reply(m_conn, xcb_query_tree(m_conn, m_root), &e), e);
    if (!tree) return out;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        xcb_generic_error_t* ae = nullptr;
        xcb_generic_error_t* ge = nullptr;
        auto attributesCookie = xcb_get_window_attributes(m_conn, children[i]);
        auto geometryCookie = xcb_get_geometry(m_conn, children[i]);
        auto attributes = own(xcb_get_window_attributes_reply(m_conn, attributesCookie, &ae), ae);
        auto geometry = own(xcb_get_geometry_reply(m_conn, geometryCookie, &ge), ge);
        if (!attributes || !geometry || !attributes->override_redirect ||
            attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        // The parent is the root, so the geometry needs no translation here.
        out.push_back({children[i], Rect(geometry->x, geometry->y, geometry->width, geometry->height),
                       cardinal(children[i], "_NET_WM_PID").value_or(0)});
    }
    return out;
}

// Errors of requests without a reply, such as watch() on a window already gone, arrive in the same
// queue and are dropped with the events.
void XProbe::discardEvents() {
    while (xcb_generic_event_t* e = xcb_poll_for_event(m_conn)) {
        std::free(e);
    }
}

// Judges the condition at once, again whenever the X connection becomes readable, and a last time
// at the deadline. A condition on something other than X state may therefore be noticed only at
// the end. Needs a running QCoreApplication, whose events are also handled while it waits.
bool XProbe::waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    // Events read into xcb's queue during a reply would not wake the socket
    // notifier: re-check until the condition was judged with none pending.
    auto check = [&] {
        for (;;) {
            discardEvents();
            if (condition()) return true;
            // Looks only at what xcb has already read. Anything still in the socket will wake the
            // notifier by itself.
            if (xcb_generic_event_t* e = xcb_poll_for_queued_event(m_conn)) {
                std::free(e);
                continue;
            }
            return false;
        }
    };
    if (check()) return true;
    QEventLoop loop;
    bool met = false;
    QSocketNotifier notifier(xcb_get_file_descriptor(m_conn), QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &loop, [&] {
        if (check()) {
            met = true;
            loop.quit();
        }
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(static_cast<int>(timeout.count()));
    // Requests still in xcb's buffer would otherwise stay there while the loop sleeps, and the
    // events they should cause would never come.
    xcb_flush(m_conn);
    loop.exec();
    return met || check();
}

// The mask replaces what this connection selected on the window before, so calling it on the root
// would lose the substructure events chosen in the constructor. Repeating it on other windows is
// harmless, and other clients' selections are untouched.
void XProbe::watch(xcb_window_t window) {
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(m_conn, window, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(m_conn);
}

// The server handles a connection's requests in order, so this reply proves that all earlier ones
// were processed. It does not mean the window manager has reacted to them.
void XProbe::sync() {
    xcb_generic_error_t* e = nullptr;
    own(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), &e), e);
}

xcb_timestamp_t XProbe::serverTime() {
    // Appending zero bytes leaves the property as it is but still raises a PropertyNotify, which
    // carries the server's time.
    xcb_change_property(m_conn, XCB_PROP_MODE_APPEND, m_own, atom("_HALVORIN_E2E_TIME"), XCB_ATOM_STRING, 8, 0,
                        nullptr);
    xcb_flush(m_conn);
    // The server answers a property change at once; other events that
    // arrive meanwhile describe state that waitFor reads afresh anyway.
    while (xcb_generic_event_t* e = xcb_wait_for_event(m_conn)) {
        Owned<xcb_generic_event_t> event(e);
        // The top bit only marks events sent by another client, so it is masked off before the
        // type is compared.
        if ((e->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) continue;
        auto* p = reinterpret_cast<xcb_property_notify_event_t*>(e);
        if (p->window == m_own) return p->time;
    }
    // Reached when the connection has broken, as xcb_wait_for_event then returns null.
    return XCB_CURRENT_TIME;
}

namespace {
void sendToRoot(xcb_connection_t* c, xcb_window_t root, xcb_window_t window, xcb_atom_t type,
                std::array<std::uint32_t, 5> data) {
    xcb_client_message_event_t event;
    // xcb_send_event reads a full 32 bytes from the event, so the fields not set below must not
    // hold stray memory.
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    for (int i = 0; i < 5; ++i) event.data.data32[i] = data[static_cast<std::size_t>(i)];
    // The message is addressed to the root while event.window names its subject. The window
    // manager holds substructure redirect on the root and so receives it.
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c);
}
} // namespace

bool XProbe::windowManagerAnswers(std::chrono::milliseconds timeout) {
    // A window manager that is still starting may drop what it receives
    // (openbox does): ask again each time an attempt goes unanswered.
    constexpr std::chrono::milliseconds kAttempt{100};
    const xcb_atom_t extents = atom("_NET_FRAME_EXTENTS");
    // Counts attempts rather than real time: 250 ms allows three, with 250, 150 and 50 left, and
    // may last up to 300 ms.
    for (auto left = timeout; left.count() > 0; left -= kAttempt) {
        // An answer left from an earlier call would otherwise pass for a new one.
        xcb_delete_property(m_conn, m_own, extents);
        sendToRoot(m_conn, m_root, m_own, atom("_NET_REQUEST_FRAME_EXTENTS"), {0, 0, 0, 0, 0});
        if (waitFor([&] { return values(m_own, extents, XCB_ATOM_CARDINAL).has_value(); }, kAttempt)) return true;
    }
    return false;
}

void XProbe::activate(xcb_window_t window) {
    const xcb_timestamp_t time = serverTime();
    // Source 2 marks the request as coming from a pager, that is from the user. With the real time
    // beside it, a window manager that guards against focus stealing has less reason to refuse.
    sendToRoot(m_conn, m_root, window, atom("_NET_ACTIVE_WINDOW"),
               {2, time, activeWindow().value_or(XCB_WINDOW_NONE), 0, 0});
}

void XProbe::close(xcb_window_t window) {
    // Here EWMH puts the time first and the source second, the reverse of _NET_ACTIVE_WINDOW.
    sendToRoot(m_conn, m_root, window, atom("_NET_CLOSE_WINDOW"), {serverTime(), 2, 0, 0, 0});
}

void XProbe::moveResize(xcb_window_t window, const Rect& outer) {
    auto extents =
        values(window, atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL).value_or(std::vector<std::uint32_t>{0, 0, 0, 0});
    if (extents.size() < 4) extents = {0, 0, 0, 0};
    // The low byte 1 is north-west gravity, bits 8 to 11 say that x, y, width and height are all
    // given, and the 2 from bit 12 is the pager source: 0x2F01 in all.
    const std::uint32_t flags = 1 | (0xFu << 8) | (2u << 12);
    sendToRoot(m_conn, m_root, window, atom("_NET_MOVERESIZE_WINDOW"),
               {flags, static_cast<std::uint32_t>(outer.minX()), static_cast<std::uint32_t>(outer.minY()),
                static_cast<std::uint32_t>(outer.width() - extents[0] - extents[1]),
                static_cast<std::uint32_t>(outer.height() - extents[2] - extents[3])});
}

void XProbe::iconify(xcb_window_t window) {
    // 3 is IconicState in ICCCM, the same value wmState() reads once the window manager has
    // complied.
    sendToRoot(m_conn, m_root, window, atom("WM_CHANGE_STATE"), {3, 0, 0, 0, 0});
}

// The window belongs to this connection, so the server destroys it at the latest when the XProbe
// goes. The properties are set before the mapping because a window manager reads the type and
// struts when it takes the window over.
xcb_window_t XProbe::createDock(const Rect& frame, const std::vector<std::uint32_t>& strutPartial, std::uint32_t pid) {
    xcb_window_t w = xcb_generate_id(m_conn);
    xcb_create_window(m_conn, XCB_COPY_FROM_PARENT, w, m_root, static_cast<std::int16_t>(frame.minX()),
                      static_cast<std::int16_t>(frame.minY()), static_cast<std::uint16_t>(frame.width()),
                      static_cast<std::uint16_t>(frame.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t dock = atom("_NET_WM_WINDOW_TYPE_DOCK");
    xcb_change_property(m_conn, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &dock);
    xcb_change_property(m_conn, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL, 32,
                        static_cast<std::uint32_t>(strutPartial.size()), strutPartial.data());
    // EWMH's value for a window shown on every desktop.
    const std::uint32_t allDesktops = 0xFFFFFFFF;
    xcb_change_property(m_conn, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1,
                        &allDesktops);
    if (pid) xcb_change_property(m_conn, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    static constexpr char kClass[] = "halvorin-dock\0HalvorinDock";
    // WM_CLASS is two strings, instance and class, each ended by a zero byte. sizeof counts both
    // zeros, where a string length would stop at the first.
    xcb_change_property(m_conn, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof kClass, kClass);
    watch(w);
    xcb_map_window(m_conn, w);
    xcb_flush(m_conn);
    return w;
}

xcb_window_t XProbe::createWindow(const Rect& frame, std::uint32_t pid, Size minimum, Size maximum, Size increments,
                                  std::uint32_t gravity) {
    xcb_window_t w = xcb_generate_id(m_conn);
    xcb_create_window(m_conn, XCB_COPY_FROM_PARENT, w, m_root, static_cast<std::int16_t>(frame.minX()),
                      static_cast<std::int16_t>(frame.minY()), static_cast<std::uint16_t>(frame.width()),
                      static_cast<std::uint16_t>(frame.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    // WM_SIZE_HINTS (ICCCM 4.1.2.3): flags, four unused, minimum, maximum,
    // increments, aspects, base, gravity; flags: program position, program
    // size, minimum size and, when given, maximum size.
    std::uint32_t hints[18] = {};
    hints[0] = (1u << 2) | (1u << 3) | (1u << 4);
    hints[5] = static_cast<std::uint32_t>(minimum.width);
    hints[6] = static_cast<std::uint32_t>(minimum.height);
    // A zero in either direction leaves the whole hint out, since its flag covers both width and
    // height. The increments below follow the same rule.
    if (maximum.width > 0 && maximum.height > 0) {
        hints[0] |= 1u << 5;
        hints[7] = static_cast<std::uint32_t>(maximum.width);
        hints[8] = static_cast<std::uint32_t>(maximum.height);
    }
    if (increments.width > 0 && increments.height > 0) {
        // Bit 6 declares the increments valid; resizeIncrement() in Tiles.h tests the same bit and
        // reads the same two places.
        hints[0] |= 1u << 6;
        hints[9] = static_cast<std::uint32_t>(increments.width);
        hints[10] = static_cast<std::uint32_t>(increments.height);
    }
    if (gravity != 0) {
        hints[0] |= 1u << 9;
        hints[17] = gravity;
    }
    xcb_change_property(m_conn, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                        hints);
    // Written even for a pid of 0, unlike in the dock and desktop windows, which then carry no
    // _NET_WM_PID.
    xcb_change_property(m_conn, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    static constexpr char kClass[] = "halvorin-probe\0HalvorinProbe";
    xcb_change_property(m_conn, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof kClass, kClass);
    watch(w);
    xcb_map_window(m_conn, w);
    xcb_flush(m_conn);
    return w;
}

// Set up like the dock but with the desktop type and no struts, so it reserves no space at the
// screen's edges.
xcb_window_t XProbe::createDesktopWindow(const Rect& frame, std::uint32_t pid) {
    xcb_window_t w = xcb_generate_id(m_conn);
    xcb_create_window(m_conn, XCB_COPY_FROM_PARENT, w, m_root, static_cast<std::int16_t>(frame.minX()),
                      static_cast<std::int16_t>(frame.minY()), static_cast<std::uint16_t>(frame.width()),
                      static_cast<std::uint16_t>(frame.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t type = atom("_NET_WM_WINDOW_TYPE_DESKTOP");
    xcb_change_property(m_conn, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &type);
    const std::uint32_t allDesktops = 0xFFFFFFFF;
    xcb_change_property(m_conn, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1,
                        &allDesktops);
    if (pid) xcb_change_property(m_conn, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    static constexpr char kClass[] = "halvorin-desktop\0HalvorinDesktop";
    xcb_change_property(m_conn, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof kClass, kClass);
    watch(w);
    xcb_map_window(m_conn, w);
    xcb_flush(m_conn);
    return w;
}

xcb_window_t XProbe::createOverlay(const Rect& frame) {
    xcb_window_t w = xcb_generate_id(m_conn);
    // Takes the window out of the window manager's hands: it is mapped directly at the given place
    // and gets no frame. overlays() then lists it, with pid 0 as none is set.
    const std::uint32_t overrideRedirect = 1;
    xcb_create_window(m_conn, XCB_COPY_FROM_PARENT, w, m_root, static_cast<std::int16_t>(frame.minX()),
                      static_cast<std::int16_t>(frame.minY()), static_cast<std::uint16_t>(frame.width()),
                      static_cast<std::uint16_t>(frame.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
    watch(w);
    xcb_map_window(m_conn, w);
    xcb_flush(m_conn);
    return w;
}

void XProbe::addState(xcb_window_t window, const std::string& state, const std::string& second) {
    sendToRoot(m_conn, m_root, window, atom("_NET_WM_STATE"),
               {1, atom(state), second.empty() ? xcb_atom_t{XCB_ATOM_NONE} : atom(second), 2, 0});
}

void XProbe::setDesktopCount(std::uint32_t count) {
    // EWMH: a message about the root names the root window.
    sendToRoot(m_conn, m_root, m_root, atom("_NET_NUMBER_OF_DESKTOPS"), {count, 0, 0, 0, 0});
}

// Desktops count from 0, and 0xFFFFFFFF asks for all of them. The 2 is again the pager source.
void XProbe::moveToDesktop(xcb_window_t window, std::uint32_t desktop) {
    sendToRoot(m_conn, m_root, window, atom("_NET_WM_DESKTOP"), {desktop, 2, 0, 0, 0});
}

void XProbe::switchToDesktop(std::uint32_t desktop) {
    // EWMH: a message about the root names the root window.
    sendToRoot(m_conn, m_root, m_root, atom("_NET_CURRENT_DESKTOP"), {desktop, serverTime(), 0, 0, 0});
}

// Removes the window at once without asking its owner, whereas close() leaves it to the window
// manager to end it.
void XProbe::destroy(xcb_window_t window) {
    xcb_destroy_window(m_conn, window);
    xcb_flush(m_conn);
}

} // namespace halvorin::e2e
