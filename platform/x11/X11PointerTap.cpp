// Pointer presses with one modifier combination, through a synchronous
// passive button grab on the root.
#include "platform/x11/X11PointerTap.h"

#include "platform/x11/MonitorLayout.h"
#include "platform/x11/Request.h"

#include <cstdio>

namespace halvorin::x11 {

namespace {

using platform::EventType;
namespace flag = platform::modifierFlag;

constexpr std::uint8_t kLeft = 1, kRight = 3;
constexpr std::uint16_t kButtonMasks = XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3 | XCB_BUTTON_MASK_4 |
                                       XCB_BUTTON_MASK_5;

std::uint16_t coreModifiers(std::uint64_t flags) {
    std::uint16_t out = 0;
    if (flags & flag::kShift) out |= XCB_MOD_MASK_SHIFT;
    if (flags & flag::kControl) out |= XCB_MOD_MASK_CONTROL;
    if (flags & flag::kOption) out |= XCB_MOD_MASK_1;  // Alt
    if (flags & flag::kCommand) out |= XCB_MOD_MASK_4; // Super
    return out;
}

std::uint64_t flagsFor(std::uint16_t state) {
    std::uint64_t out = 0;
    if (state & XCB_MOD_MASK_LOCK) out |= flag::kCapsLock;
    if (state & XCB_MOD_MASK_SHIFT) out |= flag::kShift;
    if (state & XCB_MOD_MASK_CONTROL) out |= flag::kControl;
    if (state & XCB_MOD_MASK_1) out |= flag::kOption;
    if (state & XCB_MOD_MASK_4) out |= flag::kCommand;
    return out;
}

std::uint16_t buttonMask(std::uint8_t button) {
    return button >= 1 && button <= 5 ? static_cast<std::uint16_t>(XCB_BUTTON_MASK_1 << (button - 1)) : 0;
}

} // namespace

X11PointerTap::X11PointerTap(Connection& conn, Monitors& monitors, KeyboardMap& keyboard, platform::MainQueue& queue)
    : m_conn(conn), m_monitors(monitors), m_keyboard(keyboard), m_queue(queue),
      m_self(std::make_shared<X11PointerTap*>(this)) {}

X11PointerTap::~X11PointerTap() {
    if (m_conn.broken()) return;
    if (m_holding) xcb_ungrab_pointer(m_conn.get(), XCB_CURRENT_TIME);
    ungrab();
    m_conn.flush();
}

bool X11PointerTap::grab(Tap& tap) {
    const std::vector<std::uint16_t> masks = m_keyboard.lockVariants(tap.mods);
    // Motion only while a button is held: the grab lasts no longer.
    const std::uint16_t events = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                 XCB_EVENT_MASK_BUTTON_MOTION;
    std::vector<xcb_void_cookie_t> cookies;
    for (std::uint8_t button : {kLeft, kRight})
        for (std::uint16_t mask : masks)
            cookies.push_back(xcb_grab_button_checked(m_conn.get(), 0, m_conn.root(), events, XCB_GRAB_MODE_SYNC,
                                                      XCB_GRAB_MODE_ASYNC, XCB_WINDOW_NONE, XCB_CURSOR_NONE, button,
                                                      mask));
    const bool refused = !grantedAll(m_conn, cookies);
    m_grabbed = masks;
    if (refused) {
        // Releasing what someone else holds leaves their grab alone.
        ungrab();
        m_conn.flush();
        return false;
    }
    return true;
}

void X11PointerTap::ungrab() {
    for (std::uint8_t button : {kLeft, kRight})
        for (std::uint16_t mask : m_grabbed) xcb_ungrab_button(m_conn.get(), button, m_conn.root(), mask);
    m_grabbed.clear();
}

std::optional<platform::MonitorToken> X11PointerTap::addButtonTap(std::uint64_t modifiers, Handler handler) {
    if (m_tap) return std::nullopt;
    auto tap = std::make_shared<Tap>(Tap{m_next, coreModifiers(modifiers), std::move(handler)});
    if (!grab(*tap)) return std::nullopt;
    m_tap = std::move(tap);
    return m_next++;
}

void X11PointerTap::removeButtonTap(platform::MonitorToken token) {
    if (!m_tap || m_tap->token != token) return;
    m_tap.reset();
    ungrab();
    if (m_holding) {
        // The rest of the gesture goes to the windows.
        xcb_ungrab_pointer(m_conn.get(), XCB_CURRENT_TIME);
        m_holding = false;
    }
    m_queued.clear();
    m_conn.flush();
}

platform::InputEvent X11PointerTap::inputEvent(EventType type, std::int16_t x, std::int16_t y, std::uint16_t state) {
    platform::InputEvent event;
    event.type = type;
    event.timestamp = m_queue.now();
    event.location = toAppKit(RootRect{x, y, 0, 0}, m_monitors.primary()).origin;
    event.modifierFlags = flagsFor(state);
    return event;
}

void X11PointerTap::press(const GrabbedPointerEvent& e) {
    // The pointer is frozen until this press is answered, whatever happens.
    bool take = false;
    deliverQueued();
    std::shared_ptr<Tap> tap = m_tap;
    if (tap && tap->handler && (e.button == kLeft || e.button == kRight)) {
        const auto type = e.button == kLeft ? EventType::leftMouseDown : EventType::rightMouseDown;
        take = tap->handler(inputEvent(type, e.rootX, e.rootY, e.state));
        // A handler that removed its own tap has let the pointer go.
        if (m_tap != tap) take = false;
    }
    if (take) {
        m_holding = true;
        xcb_allow_events(m_conn.get(), XCB_ALLOW_ASYNC_POINTER, XCB_CURRENT_TIME);
    } else {
        // As if the grab did not exist: the window under the pointer, and
        // the window manager's grabs on it, get the press.
        xcb_allow_events(m_conn.get(), XCB_ALLOW_REPLAY_POINTER, XCB_CURRENT_TIME);
    }
    m_conn.flush();
}

void X11PointerTap::queue(const platform::InputEvent& event) {
    const bool drag = event.type == EventType::leftMouseDragged || event.type == EventType::rightMouseDragged;
    // Motion comes faster than windows move: the latest when the queue
    // gets to it is the one that counts.
    if (drag && !m_queued.empty() && m_queued.back().type == event.type) m_queued.back() = event;
    else m_queued.push_back(event);
    if (m_deliveryPosted) return;
    m_deliveryPosted = true;
    std::weak_ptr<X11PointerTap*> weak = m_self;
    m_queue.post([weak] {
        auto self = weak.lock();
        if (!self) return;
        (*self)->m_deliveryPosted = false;
        (*self)->deliverQueued();
    });
}

void X11PointerTap::deliverQueued() {
    while (!m_queued.empty()) {
        const platform::InputEvent event = m_queued.front();
        m_queued.pop_front();
        // The handler may remove the tap, which drops what is still queued.
        std::shared_ptr<Tap> tap = m_tap;
        if (!tap || !tap->handler) {
            m_queued.clear();
            return;
        }
        tap->handler(event);
    }
}

void X11PointerTap::gestureEvent(const GrabbedPointerEvent& e) {
    using Kind = GrabbedPointerEvent::Kind;
    const std::uint16_t held = e.state & kButtonMasks;
    if (e.kind == Kind::motion) {
        const bool left = e.state & XCB_BUTTON_MASK_1;
        const bool right = e.state & XCB_BUTTON_MASK_3;
        if (!left && !right) return;
        queue(inputEvent(left ? EventType::leftMouseDragged : EventType::rightMouseDragged, e.rootX, e.rootY, e.state));
        return;
    }
    if (e.kind == Kind::release && !(held & ~buttonMask(e.button))) {
        // The last button up ends the server's grab, and with it the gesture.
        m_holding = false;
    }
    if (e.button != kLeft && e.button != kRight) return;
    EventType type;
    if (e.kind == Kind::press) type = e.button == kLeft ? EventType::leftMouseDown : EventType::rightMouseDown;
    else type = e.button == kLeft ? EventType::leftMouseUp : EventType::rightMouseUp;
    queue(inputEvent(type, e.rootX, e.rootY, e.state));
}

void X11PointerTap::onEvent(const Event& event) {
    if (const auto* e = std::get_if<GrabbedPointerEvent>(&event)) {
        if (e->kind == GrabbedPointerEvent::Kind::press && !m_holding) press(*e);
        else if (m_holding) gestureEvent(*e);
        return;
    }
    if (!std::holds_alternative<KeyboardMappingEvent>(event) || m_regrabPending || !m_tap) return;
    m_regrabPending = true;
    std::weak_ptr<X11PointerTap*> weak = m_self;
    m_queue.post([weak] {
        auto self = weak.lock();
        if (!self) return;
        X11PointerTap& in = **self;
        in.m_regrabPending = false;
        if (!in.m_tap) return;
        // The server announces a new mapping also when nothing changed
        // (another keyboard device starting to type): then the grabs stay,
        // as a press made while they were renewed would reach the window.
        if (in.m_keyboard.lockVariants(in.m_tap->mods) == in.m_grabbed) return;
        // NumLock sits on another modifier now: release exactly what was
        // grabbed, then grab by the new mapping.
        in.ungrab();
        if (!in.grab(*in.m_tap)) {
            std::fputs("halvorin: after a keyboard change, the pointer combination is held by another program\n",
                       stderr);
        }
    });
}

} // namespace halvorin::x11
