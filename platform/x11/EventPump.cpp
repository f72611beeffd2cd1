// The one place that takes events off the connection and hands them, as
// typed values, to the backend's parts.
#include "platform/x11/EventPump.h"

#include "platform/x11/Xkb.h"
#include <xcb/randr.h>
#include <xcb/xfixes.h>
#include <xcb/xinput.h>

#include <optional>
#include <poll.h>

namespace halvorin::x11 {

namespace {

// Reports on the root's children (the root's SubstructureNotify) become
// TopLevelEvents; reports on a watched window itself (its StructureNotify)
// keep their own kinds.
std::optional<Event> convertStructure(const xcb_generic_event_t& raw, xcb_window_t root) {
    using Kind = TopLevelEvent::Kind;
    // The top bit marks an event sent by a client with SendEvent: 0x96 is type 0x16,
    // ConfigureNotify, and synthetic.
    const std::uint8_t type = raw.response_type & 0x7f;
    const bool synthetic = (raw.response_type & 0x80) != 0;
    switch (type) {
    case XCB_CONFIGURE_NOTIFY: {
        const auto& e = reinterpret_cast<const xcb_configure_notify_event_t&>(raw);
        // A watched window that is itself a child of the root is reported twice, once through the
        // root and once through the window, and so yields both kinds of event. A synthetic report
        // keeps its flag by staying a ConfigureEvent.
        if (e.event == root && e.window != root && !synthetic)
            return TopLevelEvent{Kind::configured, e.window, e.x, e.y, e.border_width};
        return ConfigureEvent{e.window, e.x, e.y, e.width, e.height, synthetic, e.border_width};
    }
    case XCB_DESTROY_NOTIFY: {
        const auto& e = reinterpret_cast<const xcb_destroy_notify_event_t&>(raw);
        if (e.event == root && e.window != root) return TopLevelEvent{Kind::left, e.window};
        return DestroyEvent{e.window};
    }
    case XCB_CREATE_NOTIFY: {
        const auto& e = reinterpret_cast<const xcb_create_notify_event_t&>(raw);
        if (e.parent == root) return TopLevelEvent{Kind::arrived, e.window};
        return std::nullopt;
    }
    case XCB_REPARENT_NOTIFY: {
        const auto& e = reinterpret_cast<const xcb_reparent_notify_event_t&>(raw);
        // Moving from the root into a frame names the frame as parent, so the window has left;
        // moving back names the root, so it has arrived.
        if (e.event == root) return TopLevelEvent{e.parent == root ? Kind::arrived : Kind::left, e.window};
        if (e.event == e.window) return ReparentEvent{e.window, e.parent};
        return std::nullopt;
    }
    case XCB_GRAVITY_NOTIFY: {
        const auto& e = reinterpret_cast<const xcb_gravity_notify_event_t&>(raw);
        if (e.event == e.window) return GravityEvent{e.window, e.x, e.y};
        return std::nullopt;
    }
    default: return std::nullopt;
    }
}

std::optional<Event> convert(const xcb_generic_event_t& raw, std::uint8_t randrBase, xcb_window_t root) {
    const std::uint8_t type = raw.response_type & 0x7f;
    if (type == XCB_PROPERTY_NOTIFY) {
        const auto& e = reinterpret_cast<const xcb_property_notify_event_t&>(raw);
        return PropertyEvent{e.window, e.atom, e.time, e.state == XCB_PROPERTY_DELETE};
    }
    if (auto structure = convertStructure(raw, root)) return structure;
    // A base of 0 means no RandR and must match nothing. With a base of 89, types 89 and 90 match.
    if (randrBase && (type == randrBase + XCB_RANDR_SCREEN_CHANGE_NOTIFY || type == randrBase + XCB_RANDR_NOTIFY))
        return ScreenChangeEvent{};
    return std::nullopt;
}

// Keys, keyboard mappings and the input extensions' events.
template <class Codes>
std::optional<Event> convertInput(const xcb_generic_event_t& raw, const Codes& codes) {
    const std::uint8_t type = raw.response_type & 0x7f;
    switch (type) {
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE: {
        // Press and release share one layout, so the press struct reads both.
        const auto& e = reinterpret_cast<const xcb_key_press_event_t&>(raw);
        return KeyEvent{type == XCB_KEY_PRESS, e.detail, e.state, e.time};
    }
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE: {
        const auto& e = reinterpret_cast<const xcb_button_press_event_t&>(raw);
        const auto kind = type == XCB_BUTTON_PRESS ? GrabbedPointerEvent::Kind::press
                                                   : GrabbedPointerEvent::Kind::release;
        return GrabbedPointerEvent{kind, e.detail, e.root_x, e.root_y, e.state, e.time};
    }
    case XCB_MOTION_NOTIFY: {
        const auto& e = reinterpret_cast<const xcb_motion_notify_event_t&>(raw);
        return GrabbedPointerEvent{GrabbedPointerEvent::Kind::motion, 0, e.root_x, e.root_y, e.state, e.time};
    }
    case XCB_MAPPING_NOTIFY: {
        const auto& e = reinterpret_cast<const xcb_mapping_notify_event_t&>(raw);
        // Reordering pointer buttons leaves key codes as they were.
        if (e.request == XCB_MAPPING_POINTER) return std::nullopt;
        return KeyboardMappingEvent{};
    }
    case XCB_GE_GENERIC: {
        const auto& e = reinterpret_cast<const xcb_ge_generic_event_t&>(raw);
        // Extensions share this event code and number their own event types, so event_type means
        // something only once the major opcode is known to be XInput's.
        if (!codes.xinput || e.extension != codes.xinput) return std::nullopt;
        // The raw events share one layout up to the button number.
        const auto& r = reinterpret_cast<const xcb_input_raw_button_press_event_t&>(raw);
        switch (e.event_type) {
        case XCB_INPUT_RAW_BUTTON_PRESS:
            // full_sequence is the 32-bit count xcb fills in; the sequence field on the wire holds
            // only 16 bits and wraps.
            return RawPointerEvent{RawPointerEvent::Kind::press, r.detail, r.time, r.full_sequence};
        case XCB_INPUT_RAW_BUTTON_RELEASE:
            return RawPointerEvent{RawPointerEvent::Kind::release, r.detail, r.time, r.full_sequence};
        case XCB_INPUT_RAW_MOTION: return RawPointerEvent{RawPointerEvent::Kind::motion, 0, r.time, r.full_sequence};
        case XCB_INPUT_RAW_KEY_PRESS: return RawKeyEvent{static_cast<std::uint8_t>(r.detail), r.time};
        default: return std::nullopt;
        }
    }
    default: break;
    }
    if (codes.xkb && type == codes.xkb) {
        // Every XKB event has the one event code; the second byte tells them apart.
        const std::uint8_t xkbType = reinterpret_cast<const std::uint8_t*>(&raw)[1];
        if (xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY || xkbType == XCB_XKB_MAP_NOTIFY) return KeyboardMappingEvent{};
        if (xkbType == XCB_XKB_STATE_NOTIFY) {
            const auto& e = reinterpret_cast<const xcb_xkb_state_notify_event_t&>(raw);
            return ModifierStateEvent{e.mods,       e.time,      e.baseMods,     e.latchedMods,
                                      e.lockedMods, e.baseGroup, e.latchedGroup, e.lockedGroup};
        }
        return std::nullopt;
    }
    if (codes.xfixes && type == codes.xfixes + XCB_XFIXES_SELECTION_NOTIFY) {
        const auto& e = reinterpret_cast<const xcb_xfixes_selection_notify_event_t&>(raw);
        return SelectionOwnerEvent{e.selection, e.owner};
    }
    return std::nullopt;
}

} // namespace

EventPump::ListenerId EventPump::addListener(Listener listener) {
    m_listeners.push_back({m_next, std::move(listener)});
    // Ids count up and are not reused, so removing an old id cannot hit a newer listener.
    return m_next++;
}

void EventPump::removeListener(ListenerId id) {
    std::erase_if(m_listeners, [id](const Entry& e) { return e.id == id; });
}

// Takes ownership of raw and frees it on every return. The listeners run before match is asked, so
// a waiter sees the state they have already updated; an event that converts to nothing reaches
// neither.
bool EventPump::handle(xcb_generic_event_t* raw, const std::function<bool(const Event&)>* match) {
    Owned<xcb_generic_event_t> owned(raw);
    // Type 0 is an error from an earlier request whose reply nobody checked, not an event, so it
    // cannot end a wait.
    if (raw->response_type == 0) {
        m_conn.reportError(*reinterpret_cast<xcb_generic_error_t*>(raw));
        return false;
    }
    auto event = convert(*raw, m_randrBase, m_conn.root());
    if (!event) event = convertInput(*raw, m_codes);
    if (!event) return false;
    // A listener may add or remove listeners: walk a copy of the ids.
    std::vector<ListenerId> ids;
    ids.reserve(m_listeners.size());
    for (const auto& e : m_listeners) ids.push_back(e.id);
    for (ListenerId id : ids) {
        // Each id is looked up afresh: with ids 1, 2 and 3, if 1 removes 2, the search for 2 finds
        // nothing and 3 still runs. A listener added meanwhile has no id in the copy and first
        // hears the next event.
        for (const auto& e : m_listeners) {
            if (e.id != id) continue;
            // Called through a copy, because a listener that removes itself would destroy the
            // function while it runs, and one that adds another may move the vector's storage.
            Listener listener = e.listener;
            listener(*event);
            // The call may have changed the vector, so the loop must not step its iterator again.
            break;
        }
    }
    return match && (*match)(*event);
}

void EventPump::drain() {
    // The loop already running picks up whatever is queued; dispatching here would deliver a later
    // event in the middle of an earlier one.
    if (m_draining) return;
    m_draining = true;
    // Polling for events does not send buffered requests, so they are pushed out first.
    m_conn.flush();
    while (xcb_generic_event_t* raw = xcb_poll_for_event(m_conn.get())) handle(raw, nullptr);
    m_draining = false;
}

bool EventPump::waitFor(const std::function<bool(const Event&)>& match, std::chrono::milliseconds timeout) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + timeout;
    // Remembers whether a drain or another wait is already under way. The flag is set so that
    // drain() calls made during this wait return at once, and put back at the end so that an outer
    // loop stays guarded.
    const bool nested = m_draining;
    m_draining = true;
    m_conn.flush();
    bool matched = false;
    // A dead connection would make poll return at once, spinning until the deadline.
    while (!matched && !m_conn.broken()) {
        if (xcb_generic_event_t* raw = xcb_poll_for_event(m_conn.get())) {
            // Events that do not match are not lost, since the listeners have had them. Looping
            // without a look at the clock empties the queue first, so even a timeout of 0 handles
            // what has already arrived.
            matched = handle(raw, &match);
            continue;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) break;
        // The result of poll is not needed: readable, timed out or interrupted, the next pass
        // checks the queue and the deadline again.
        pollfd pfd{m_conn.fd(), POLLIN, 0};
        // Round up so that a sub-millisecond remainder still waits.
        ::poll(&pfd, 1, static_cast<int>(left.count()) + 1);
    }
    m_draining = nested;
    return matched;
}

} // namespace halvorin::x11
