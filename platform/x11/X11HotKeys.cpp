// Global hot keys as passive key grabs on the root window.
#include "platform/x11/X11HotKeys.h"

#include "core/KeyCodes.h"
#include "platform/x11/Request.h"

#include <algorithm>
#include <cstdio>

namespace halvorin::x11 {

namespace {

namespace hk = platform::hotKeyModifier;

// The modifiers that tell combinations apart; the locks are not among them.
constexpr std::uint16_t kRelevant = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_2 |
                                    XCB_MOD_MASK_3 | XCB_MOD_MASK_4 | XCB_MOD_MASK_5;

} // namespace

std::uint16_t X11HotKeys::coreModifiers(std::uint32_t modifiers) {
    std::uint16_t out = 0;
    if (modifiers & hk::kShift) out |= XCB_MOD_MASK_SHIFT;
    if (modifiers & hk::kControl) out |= XCB_MOD_MASK_CONTROL;
    if (modifiers & hk::kOption) out |= XCB_MOD_MASK_1;  // Alt
    if (modifiers & hk::kCommand) out |= XCB_MOD_MASK_4; // Super
    return out;
}

X11HotKeys::X11HotKeys(Connection& conn, KeyboardMap& keyboard, platform::MainQueue& queue, ClientTracker& tracker)
    : m_conn(conn), m_keyboard(keyboard), m_queue(queue), m_tracker(tracker),
      m_self(std::make_shared<X11HotKeys*>(this)) {}

X11HotKeys::~X11HotKeys() {
    if (m_conn.broken()) return;
    for (auto& [ref, g] : m_grabs) release(g.held);
    m_conn.flush();
}

void X11HotKeys::setPressHandler(PressHandler handler) {
    // Presses already queued reach the new handler.
    *m_handler = std::move(handler);
}

X11HotKeys::Variants X11HotKeys::variantsOf(const Grab& g) const {
    Variants out;
    auto keysym = keysymForKeyCode(static_cast<int>(g.keyCode));
    if (!keysym) return out;
    const std::vector<xcb_keycode_t> keycodes = m_keyboard.keycodesFor(*keysym);
    const std::vector<std::uint16_t> masks = m_keyboard.lockVariants(coreModifiers(g.modifiers));
    for (xcb_keycode_t keycode : keycodes)
        for (std::uint16_t mask : masks) out.emplace_back(keycode, mask);
    return out;
}

bool X11HotKeys::take(const Variants& variants) {
    std::vector<xcb_void_cookie_t> cookies;
    cookies.reserve(variants.size());
    for (const auto& [keycode, mask] : variants)
        cookies.push_back(xcb_grab_key_checked(m_conn.get(), 0, m_conn.root(), mask, keycode, XCB_GRAB_MODE_ASYNC,
                                               XCB_GRAB_MODE_ASYNC));
    const bool refused = !grantedAll(m_conn, cookies);
    if (refused) {
        // Ungrabbing a variant someone else holds leaves their grab alone:
        // a client releases only its own (X Protocol, UngrabKey).
        release(variants);
        m_conn.flush();
    }
    return !refused;
}

void X11HotKeys::release(const Variants& variants) {
    for (const auto& [keycode, mask] : variants) xcb_ungrab_key(m_conn.get(), keycode, m_conn.root(), mask);
}

std::optional<platform::HotKeyRef> X11HotKeys::registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                                              std::uint32_t id) {
    for (const auto& [ref, g] : m_grabs)
        if (g.keyCode == keyCode && g.modifiers == modifiers) return std::nullopt;
    Grab g{keyCode, modifiers, id, variantsOf(Grab{keyCode, modifiers, id, {}})};
    if (g.held.empty() || !take(g.held)) return std::nullopt;
    const platform::HotKeyRef ref = m_next++;
    m_grabs.emplace(ref, std::move(g));
    return ref;
}

void X11HotKeys::unregisterHotKey(platform::HotKeyRef ref) {
    auto it = m_grabs.find(ref);
    if (it == m_grabs.end()) return;
    release(it->second.held);
    m_grabs.erase(it);
    m_conn.flush();
}

bool X11HotKeys::keyPressed(const KeyEvent& event, xcb_window_t activeAtPress) {
    if (!event.press) return false;
    const std::uint16_t mods = event.state & kRelevant & ~m_keyboard.numLockMask();
    for (const auto& [ref, g] : m_grabs) {
        if (coreModifiers(g.modifiers) != mods) continue;
        for (const auto& [keycode, mask] : g.held) {
            if (keycode != event.keycode) continue;
            std::weak_ptr<PressHandler> weak = m_handler;
            // The handler runs after the events read with the press, among
            // them a focus that moved on since: it acts where the key was
            // typed all the same.
            m_queue.post([weak, id = g.id, tracker = &m_tracker, activeAtPress] {
                auto handler = weak.lock();
                if (!handler || !*handler) return;
                struct AsAtPress {
                    ClientTracker& tracker;
                    std::optional<xcb_window_t> before;
                    ~AsAtPress() { tracker.answerActiveAsAtPress(before); }
                } asAtPress{*tracker, tracker->answerActiveAsAtPress(activeAtPress)};
                (*handler)(id);
            });
            return true;
        }
    }
    return false;
}

void X11HotKeys::onEvent(const Event& event) {
    if (!std::holds_alternative<KeyboardMappingEvent>(event) || m_regrabPending || m_grabs.empty()) return;
    m_regrabPending = true;
    std::weak_ptr<X11HotKeys*> weak = m_self;
    m_queue.post([weak] {
        if (auto self = weak.lock()) (*self)->regrabAll();
    });
}

void X11HotKeys::regrabAll() {
    m_regrabPending = false;
    // Only what the new mapping changes is taken and given back, the new
    // grabs first: a combination given up and grabbed again is free for a
    // moment, and a key typed then goes to the focused window instead. The
    // server announces a new mapping also when nothing changed (whenever
    // another keyboard device, XTest among them, starts typing), so usually
    // nothing is renewed at all.
    for (auto& [ref, g] : m_grabs) {
        const Variants wanted = variantsOf(g);
        if (wanted == g.held) continue;
        Variants added, dropped;
        for (const auto& v : wanted)
            if (std::find(g.held.begin(), g.held.end(), v) == g.held.end()) added.push_back(v);
        for (const auto& v : g.held)
            if (std::find(wanted.begin(), wanted.end(), v) == wanted.end()) dropped.push_back(v);
        if (!wanted.empty() && take(added)) {
            release(dropped);
            g.held = wanted;
            continue;
        }
        // What it held is on the old key codes: no use under the new mapping.
        release(g.held);
        g.held.clear();
        std::fprintf(stderr,
                     "halvorin: after a keyboard change, the hot key with key code %u is held by another "
                     "program or no key types it\n",
                     static_cast<unsigned>(g.keyCode));
    }
    m_conn.flush();
}

} // namespace halvorin::x11
