// Global input: XInput2 raw pointer events, XKB modifier changes and key taps.
#include "platform/x11/X11Input.h"

#include "core/KeyCodes.h"
#include "platform/x11/Properties.h"
#include "platform/x11/Request.h"

#include <xcb/xinput.h>

#include <unistd.h>

#include <algorithm>

namespace halvorin::x11 {

namespace {

using platform::EventType;
using platform::maskOf;
namespace flag = platform::modifierFlag;

constexpr std::uint32_t kLeftButton = 1;
constexpr std::uint32_t kRightButton = 3;
// Buttons 4 to 7 are the wheel's four directions.
constexpr std::uint32_t kFirstWheelButton = 4;
constexpr std::uint32_t kLastWheelButton = 7;

constexpr platform::EventMask kDragEvents = maskOf(EventType::leftMouseDragged) | maskOf(EventType::rightMouseDragged);
constexpr platform::EventMask kPointerEvents = maskOf(EventType::leftMouseDown) | maskOf(EventType::leftMouseUp) |
                                               maskOf(EventType::rightMouseDown) | maskOf(EventType::rightMouseUp) |
                                               maskOf(EventType::mouseMoved) | maskOf(EventType::leftMouseDragged) |
                                               maskOf(EventType::rightMouseDragged) |
                                               maskOf(EventType::otherMouseDown) | maskOf(EventType::scrollWheel);

// Keys that only modify others: Shift, Control, Caps Lock, Shift Lock,
// Meta, Alt, Super, Hyper (0xffe1-0xffee), the ISO level and group keys
// (0xfe01-0xfe13), Mode_switch and Num_Lock.
bool isModifierKeysym(std::uint32_t keysym) {
    return (keysym >= 0xffe1 && keysym <= 0xffee) || (keysym >= 0xfe01 && keysym <= 0xfe13) || keysym == 0xff7e ||
           keysym == 0xff7f;
}

// Our panels belong to the Qt connection of this process, which names the
// process on every window it makes (EWMH _NET_WM_PID).
const std::uint32_t kOwnPid = static_cast<std::uint32_t>(::getpid());

} // namespace

X11Input::X11Input(Connection& conn, const Atoms& atoms, Monitors& monitors, KeyboardMap& keyboard, WindowFacts& facts,
                   platform::MainQueue& queue, InputExtensions extensions)
    : m_conn(conn), m_atoms(atoms), m_monitors(monitors), m_keyboard(keyboard), m_facts(facts), m_queue(queue),
      m_extensions(extensions), m_hover(queue, {[this](bool) { updateSelection(false); },
                                                [this]() -> std::optional<Point> {
                                                    auto pointer = queryPointer();
                                                    const std::uint16_t buttons = XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_3;
                                                    if (!pointer || pointer->overOwnWindow || (pointer->mask & buttons))
                                                        return std::nullopt;
                                                    return pointer->location;
                                                },
                                                [this](Point location) { reportHover(location); }}),
      m_self(std::make_shared<X11Input*>(this)) {}

X11Input::~X11Input() {
    if (m_conn.broken()) return;
    if (m_keyboardGrabbed) xcb_ungrab_keyboard(m_conn.get(), XCB_CURRENT_TIME);
    if (m_selected) selectRawEvents(0, false);
    m_conn.flush();
}

std::uint64_t X11Input::flagsFor(std::uint16_t state) {
    std::uint64_t out = 0;
    if (state & XCB_MOD_MASK_LOCK) out |= flag::kCapsLock;
    if (state & XCB_MOD_MASK_SHIFT) out |= flag::kShift;
    if (state & XCB_MOD_MASK_CONTROL) out |= flag::kControl;
    if (state & XCB_MOD_MASK_1) out |= flag::kOption;
    if (state & XCB_MOD_MASK_4) out |= flag::kCommand;
    return out;
}

// --- Monitors

platform::EventMask X11Input::wanted() const {
    platform::EventMask mask = 0;
    for (const auto& [token, w] : m_watchers) mask |= w.mask;
    return mask;
}

void X11Input::selectRawEvents(std::uint32_t bits, bool sync) {
    m_selected = bits;
    if (!m_extensions.xinput()) return;
    struct {
        xcb_input_event_mask_t head;
        std::uint32_t bits;
    } mask{};
    // Master devices only: each physical event then comes once, whichever
    // device (or XTest) produced it.
    mask.head.deviceid = XCB_INPUT_DEVICE_ALL_MASTER;
    mask.head.mask_len = 1;
    if (bits & kRawButtons)
        mask.bits |= XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE;
    if (bits & kRawMotion) mask.bits |= XCB_INPUT_XI_EVENT_MASK_RAW_MOTION;
    if (bits & kRawKeys) mask.bits |= XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS;
    xcb_input_xi_select_events(m_conn.get(), m_conn.root(), 1, &mask.head);
    if (sync) m_conn.sync();
    else m_conn.flush();
}

void X11Input::updateSelection(bool sync) {
    const platform::EventMask want = wanted();
    const bool hover = std::any_of(m_watchers.begin(), m_watchers.end(),
                                   [](const auto& w) { return w.second.hoverInterval.has_value(); });
    const bool held = m_buttons & ((1u << kLeftButton) | (1u << kRightButton));
    std::uint32_t bits = 0;
    if ((want & kPointerEvents) || hover) bits |= kRawButtons;
    if ((want & maskOf(EventType::mouseMoved)) || (held && (want & kDragEvents)) || m_hover.listening())
        bits |= kRawMotion;
    if (want & maskOf(EventType::keyDown)) bits |= kRawKeys;
    if (bits == m_selected) return;
    // Buttons already down when the monitors start count as down.
    if ((bits & kRawButtons) && !(m_selected & kRawButtons))
        if (auto pointer = queryPointer()) {
            m_buttons = 0;
            if (pointer->mask & XCB_BUTTON_MASK_1) m_buttons |= 1u << kLeftButton;
            if (pointer->mask & XCB_BUTTON_MASK_3) m_buttons |= 1u << kRightButton;
            if (m_buttons && (want & kDragEvents)) bits |= kRawMotion;
        }
    selectRawEvents(bits, sync);
}

platform::MonitorToken X11Input::addGlobalMonitor(platform::EventMask mask, Handler handler) {
    return addMonitor(mask, std::move(handler), false);
}

platform::MonitorToken X11Input::addLocalMonitor(platform::EventMask mask, Handler handler) {
    return addMonitor(mask, std::move(handler), true);
}

platform::MonitorToken X11Input::addMonitor(platform::EventMask mask, Handler handler, bool local) {
    const platform::MonitorToken token = m_next++;
    m_watchers.emplace(token, Monitor{mask, std::make_shared<Handler>(std::move(handler)), std::nullopt, local});
    // A round trip when selecting: the monitor hears every event from its
    // return on.
    updateSelection(true);
    return token;
}

platform::MonitorToken X11Input::addHoverMonitor(double interval, Handler handler) {
    const platform::MonitorToken token = m_next++;
    m_watchers.emplace(token, Monitor{0, std::make_shared<Handler>(std::move(handler)), interval, false});
    hoverChanged();
    updateSelection(true);
    return token;
}

void X11Input::removeMonitor(platform::MonitorToken token) {
    auto it = m_watchers.find(token);
    if (it == m_watchers.end()) return;
    const bool hover = it->second.hoverInterval.has_value();
    m_watchers.erase(it);
    if (hover) hoverChanged();
    updateSelection(false);
}

void X11Input::hoverChanged() {
    std::optional<double> shortest;
    for (const auto& [token, w] : m_watchers)
        if (w.hoverInterval && (!shortest || *w.hoverInterval < *shortest)) shortest = w.hoverInterval;
    m_hover.setInterval(shortest);
}

void X11Input::reportHover(Point location) {
    platform::InputEvent event;
    event.type = EventType::mouseMoved;
    event.timestamp = m_queue.now();
    event.location = location;
    event.modifierFlags = flagsFor(m_mods);
    std::vector<std::shared_ptr<Handler>> handlers;
    for (const auto& [token, w] : m_watchers)
        if (w.hoverInterval) handlers.push_back(w.handler);
    for (const auto& handler : handlers)
        if (*handler) (*handler)(event);
}

bool X11Input::isOwnWindow(xcb_window_t window) {
    if (window == XCB_WINDOW_NONE) return false;
    auto it = m_ownWindows.find(window);
    if (it != m_ownWindows.end()) return it->second;
    auto pid = readValue32(m_conn, window, m_atoms._NET_WM_PID, XCB_ATOM_CARDINAL);
    const bool own = pid && *pid == kOwnPid;
    // Forgotten when the window is destroyed; bounded in case those events
    // do not reach us.
    if (m_ownWindows.size() > 256) m_ownWindows.clear();
    m_ownWindows.emplace(window, own);
    return own;
}

std::optional<X11Input::Pointer> X11Input::queryPointer() {
    Request<xcb_query_pointer_reply> request(m_conn, xcb_query_pointer(m_conn.get(), m_conn.root()));
    auto reply = request.reply();
    if (!reply) return std::nullopt;
    Pointer p;
    const Rect r = toAppKit(RootRect{reply->root_x, reply->root_y, 0, 0}, m_monitors.primary());
    p.location = r.origin;
    p.mask = reply->mask;
    p.overOwnWindow = isOwnWindow(reply->child);
    return p;
}

bool X11Input::keyboardIsOurs() {
    if (m_keyboardGrabbed) return true;
    // Both questions in one round trip. The active window is the window
    // manager's word (EWMH _NET_ACTIVE_WINDOW); the focus covers a desktop
    // without one.
    auto active = requestProperty(m_conn, m_conn.root(), m_atoms._NET_ACTIVE_WINDOW, 1);
    Request<xcb_get_input_focus_reply> focus(m_conn, xcb_get_input_focus(m_conn.get()));
    auto activeReply = active.reply();
    auto focusReply = focus.reply();
    if (auto window = value32(activeReply.get(), XCB_ATOM_WINDOW); window && isOwnWindow(*window)) return true;
    return focusReply && isOwnWindow(focusReply->focus);
}

void X11Input::deliver(const platform::InputEvent& event, bool local) {
    // A handler may add or remove monitors: walk a copy.
    std::vector<std::shared_ptr<Handler>> handlers;
    for (const auto& [token, w] : m_watchers)
        if ((w.mask & maskOf(event.type)) && w.local == local) handlers.push_back(w.handler);
    for (const auto& handler : handlers)
        if (*handler) (*handler)(event);
}

void X11Input::hearHover() {
    if (!m_hover.listening() || m_hoverQueued) return;
    m_hoverQueued = true;
    std::weak_ptr<X11Input*> weak = m_self;
    m_queue.post([weak] {
        auto self = weak.lock();
        if (!self) return;
        (*self)->m_hoverQueued = false;
        (*self)->m_hover.motion();
    });
}

void X11Input::deliverPointerEvent(EventType type, double timestamp, std::optional<std::uint32_t> sequence) {
    if (!(wanted() & maskOf(type)) || tapHoldsGesture()) return;
    // Taken now, in the order of the server's events: the frames before
    // any move the press sets off.
    std::shared_ptr<const WindowFacts::Frames> frames;
    if (sequence) frames = m_facts.framesNow(*sequence);
    const bool motion = type == EventType::mouseMoved || type == EventType::leftMouseDragged ||
                        type == EventType::rightMouseDragged;
    // Motion comes faster than it is worth reading the pointer for: while
    // one motion waits on the queue, later ones add nothing to it.
    if (motion) {
        if (m_motionQueued) return;
        m_motionQueued = true;
    }
    std::weak_ptr<X11Input*> weak = m_self;
    m_queue.post([weak, type, motion, timestamp, frames = std::move(frames)] {
        auto self = weak.lock();
        if (!self) return;
        X11Input& in = **self;
        if (motion) in.m_motionQueued = false;
        if (in.tapHoldsGesture()) return;
        auto pointer = in.queryPointer();
        if (!pointer) return;
        platform::InputEvent event;
        event.type = type;
        // Motion waits on the queue for later motion to join it: it is
        // where the pointer is now.
        event.timestamp = motion ? in.m_queue.now() : timestamp;
        event.location = pointer->location;
        event.modifierFlags = in.flagsFor(pointer->mask);
        in.m_facts.readFramesFrom(frames);
        in.deliver(event, pointer->overOwnWindow);
        in.m_facts.readFramesFrom(nullptr);
    });
}

void X11Input::deliverKeyboardEvent(EventType type, std::uint16_t mods, double timestamp) {
    if (!(wanted() & maskOf(type))) return;
    std::weak_ptr<X11Input*> weak = m_self;
    m_queue.post([weak, type, mods, timestamp] {
        auto self = weak.lock();
        if (!self) return;
        X11Input& in = **self;
        platform::InputEvent e;
        e.type = type;
        e.timestamp = timestamp;
        if (auto pointer = in.queryPointer()) e.location = pointer->location;
        e.modifierFlags = in.flagsFor(mods);
        in.deliver(e, in.keyboardIsOurs());
    });
}

void X11Input::onEvent(const Event& event) {
    if (const auto* raw = std::get_if<RawPointerEvent>(&event)) {
        if (!m_watchers.empty()) onRawPointer(*raw);
        return;
    }
    if (const auto* key = std::get_if<RawKeyEvent>(&event)) {
        // While our taps hold the keyboard, their own key events stand for these.
        if (m_keyboardGrabbed || isModifierKeysym(m_keyboard.keysymAt(key->keycode, 0))) return;
        deliverKeyboardEvent(EventType::keyDown, m_mods, m_clock.map(key->time, m_queue.now()));
        return;
    }
    if (const auto* state = std::get_if<ModifierStateEvent>(&event)) {
        if (state->mods == m_mods) return;
        m_mods = state->mods;
        deliverKeyboardEvent(EventType::flagsChanged, state->mods, m_clock.map(state->time, m_queue.now()));
        return;
    }
    if (const auto* destroyed = std::get_if<DestroyEvent>(&event)) m_ownWindows.erase(destroyed->window);
}

void X11Input::onRawPointer(const RawPointerEvent& raw) {
    using Kind = RawPointerEvent::Kind;
    const bool tracked = raw.button == kLeftButton || raw.button == kRightButton;
    const bool wheel = raw.button >= kFirstWheelButton && raw.button <= kLastWheelButton;
    const double at = m_clock.map(raw.time, m_queue.now());
    switch (raw.kind) {
    case Kind::press:
        if (!tracked) {
            // The wheel presses and releases a button per notch.
            deliverPointerEvent(wheel ? EventType::scrollWheel : EventType::otherMouseDown, at);
            return;
        }
        m_buttons |= 1u << raw.button;
        updateSelection(false);
        deliverPointerEvent(raw.button == kLeftButton ? EventType::leftMouseDown : EventType::rightMouseDown, at,
                            raw.sequence);
        return;
    case Kind::release:
        if (!tracked) return;
        m_buttons &= ~(1u << raw.button);
        updateSelection(false);
        deliverPointerEvent(raw.button == kLeftButton ? EventType::leftMouseUp : EventType::rightMouseUp, at);
        return;
    case Kind::motion:
        if (m_buttons & (1u << kLeftButton)) deliverPointerEvent(EventType::leftMouseDragged, at);
        else if (m_buttons & (1u << kRightButton)) deliverPointerEvent(EventType::rightMouseDragged, at);
        else {
            deliverPointerEvent(EventType::mouseMoved, at);
            hearHover();
        }
        return;
    }
}

Point X11Input::mouseLocation() {
    auto pointer = queryPointer();
    return pointer ? pointer->location : Point{};
}

std::uint64_t X11Input::modifierFlags() {
    auto pointer = queryPointer();
    return pointer ? flagsFor(pointer->mask) : 0;
}

// --- Key taps

std::optional<platform::MonitorToken> X11Input::addKeyTap(TapHandler handler) {
    if (!m_keyboardGrabbed) {
        // Asynchronous modes: the keyboard never freezes; events stream to
        // us as they come.
        Request<xcb_grab_keyboard_reply> request(m_conn,
                                                 xcb_grab_keyboard(m_conn.get(), 0, m_conn.root(), XCB_CURRENT_TIME,
                                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        auto reply = request.reply();
        if (!reply || reply->status != XCB_GRAB_STATUS_SUCCESS) return std::nullopt;
        m_keyboardGrabbed = true;
        m_keysDown.clear();
    }
    const platform::MonitorToken token = m_next++;
    m_taps.emplace(token, std::make_shared<TapHandler>(std::move(handler)));
    return token;
}

void X11Input::removeTap(platform::MonitorToken token) {
    if (!m_taps.erase(token) || !m_taps.empty() || !m_keyboardGrabbed) return;
    xcb_ungrab_keyboard(m_conn.get(), XCB_CURRENT_TIME);
    m_conn.flush();
    m_keyboardGrabbed = false;
}

std::optional<platform::InputEvent> X11Input::keyFromNative(std::uint32_t nativeKeyCode,
                                                            std::uint32_t nativeModifiers) {
    if (nativeKeyCode < 8 || nativeKeyCode > 255) return std::nullopt;
    KeyEvent key;
    key.keycode = static_cast<std::uint8_t>(nativeKeyCode);
    key.state = static_cast<std::uint16_t>(nativeModifiers & 0xFFFF);
    // A key outside the program's table has no code to record.
    if (!keyCodeForKeysym(m_keyboard.keysymAt(key.keycode, 0))) return std::nullopt;
    return keyInputEvent(key);
}

platform::InputEvent X11Input::keyInputEvent(const KeyEvent& key) {
    platform::InputEvent event;
    event.type = key.press ? EventType::keyDown : EventType::keyUp;
    event.modifierFlags = flagsFor(key.state);
    const std::uint32_t plain = m_keyboard.keysymAt(key.keycode, 0);
    if (auto code = keyCodeForKeysym(plain)) event.keyCode = static_cast<std::uint16_t>(*code);
    // The text comes from the active layout at the level the modifiers
    // choose. Ignoring modifiers, it still takes Shift, NumLock and AltGr,
    // which choose the character, but not Caps Lock, Control, Alt or Super.
    constexpr std::uint16_t kIgnored = XCB_MOD_MASK_LOCK | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
    event.charactersIgnoringModifiers =
        m_keyboard.typed(key.keycode, static_cast<std::uint16_t>(key.state & ~kIgnored)).text;
    // With Control or Super held the key types no text of its own.
    if (!(key.state & (XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_4)))
        event.characters = m_keyboard.typed(key.keycode, key.state).text;
    return event;
}

bool X11Input::keyEvent(const KeyEvent& key, std::function<void()> unswallowed) {
    if (m_taps.empty()) return false;
    // The server sends no raw key events to the client whose grab holds the
    // keyboard: while the taps hold it, their key presses are the monitors'
    // key downs (and local ones, as the keyboard is ours).
    if (key.press && m_keyboardGrabbed && !isModifierKeysym(m_keyboard.keysymAt(key.keycode, 0)))
        deliverKeyboardEvent(EventType::keyDown, m_mods, m_clock.map(key.time, m_queue.now()));
    platform::InputEvent event = keyInputEvent(key);
    // Detectable auto-repeat (XKB) makes a held key repeat as presses alone.
    if (key.press) event.isRepeat = !m_keysDown.insert(key.keycode).second;
    else m_keysDown.erase(key.keycode);
    std::weak_ptr<X11Input*> weak = m_self;
    m_queue.post([weak, event, unswallowed = std::move(unswallowed)]() mutable {
        auto self = weak.lock();
        if (!self) return;
        event.timestamp = (*self)->m_queue.now();
        (*self)->runTaps(event, unswallowed);
    });
    return true;
}

void X11Input::runTaps(const platform::InputEvent& event, const std::function<void()>& unswallowed) {
    // A tap may remove itself or others: walk the tokens and skip the removed.
    std::vector<platform::MonitorToken> tokens;
    for (const auto& [token, tap] : m_taps) tokens.push_back(token);
    for (platform::MonitorToken token : tokens) {
        auto it = m_taps.find(token);
        if (it == m_taps.end()) continue;
        std::shared_ptr<TapHandler> tap = it->second;
        if (*tap && (*tap)(event)) return;
    }
    if (unswallowed) unswallowed();
}

} // namespace halvorin::x11
