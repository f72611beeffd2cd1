// Global hot keys as passive key grabs on the root window.
#include "platform/x11/X11HotKeys.h"

#include "core/KeyCodes.h"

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

X11HotKeys::X11HotKeys(Connection& conn, KeyboardMap& keyboard, platform::MainQueue& queue)
    : m_conn(conn), m_keyboard(keyboard), m_queue(queue), m_self(std::make_shared<X11HotKeys*>(this)) {}

X11HotKeys::~X11HotKeys() {
    if (m_conn.broken()) return;
    for (auto& [ref, g] : m_grabs) ungrab(g);
    m_conn.flush();
}

void X11HotKeys::setPressHandler(PressHandler handler) {
    // Presses already queued reach the new handler.
    *m_handler = std::move(handler);
}

bool X11HotKeys::grab(Grab& g) {
    g.keycodes.clear();
    auto keysym = keysymForKeyCode(static_cast<int>(g.keyCode));
    if (!keysym) return false;
    std::vector<xcb_keycode_t> keycodes = m_keyboard.keycodesFor(*keysym);
    if (keycodes.empty()) return false;
    const std::vector<std::uint16_t> masks = m_keyboard.lockVariants(coreModifiers(g.modifiers));
    // Every request first, then every answer: one round trip.
    std::vector<xcb_void_cookie_t> cookies;
    for (xcb_keycode_t keycode : keycodes)
        for (std::uint16_t variant : masks)
            cookies.push_back(xcb_grab_key_checked(m_conn.get(), 0, m_conn.root(), variant, keycode,
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    bool refused = false;
    for (xcb_void_cookie_t cookie : cookies) {
        Owned<xcb_generic_error_t> error(xcb_request_check(m_conn.get(), cookie));
        if (!error) continue;
        refused = true;
        // BadAccess: another client grabbed the combination first. Anything
        // else is a mistake of ours.
        if (error->error_code != XCB_ACCESS) m_conn.reportError(*error);
    }
    m_conn.noteReplyRead();
    g.keycodes = std::move(keycodes);
    g.masks = masks;
    if (refused) {
        // Ungrabbing a variant someone else holds leaves their grab alone:
        // a client releases only its own (X Protocol, UngrabKey).
        ungrab(g);
        m_conn.flush();
        return false;
    }
    return true;
}

void X11HotKeys::ungrab(Grab& g) {
    for (xcb_keycode_t keycode : g.keycodes)
        for (std::uint16_t variant : g.masks) xcb_ungrab_key(m_conn.get(), keycode, m_conn.root(), variant);
    g.keycodes.clear();
    g.masks.clear();
}

std::optional<platform::HotKeyRef> X11HotKeys::registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                                              std::uint32_t id) {
    for (const auto& [ref, g] : m_grabs)
        if (g.keyCode == keyCode && g.modifiers == modifiers) return std::nullopt;
    Grab g{keyCode, modifiers, id, {}, {}};
    if (!grab(g)) return std::nullopt;
    const platform::HotKeyRef ref = m_next++;
    m_grabs.emplace(ref, std::move(g));
    return ref;
}

void X11HotKeys::unregisterHotKey(platform::HotKeyRef ref) {
    auto it = m_grabs.find(ref);
    if (it == m_grabs.end()) return;
    ungrab(it->second);
    m_grabs.erase(it);
    m_conn.flush();
}

bool X11HotKeys::keyPressed(const KeyEvent& event) {
    if (!event.press) return false;
    const std::uint16_t mods = event.state & kRelevant & ~m_keyboard.numLockMask();
    for (const auto& [ref, g] : m_grabs) {
        if (coreModifiers(g.modifiers) != mods) continue;
        for (xcb_keycode_t keycode : g.keycodes) {
            if (keycode != event.keycode) continue;
            std::weak_ptr<PressHandler> weak = m_handler;
            m_queue.post([weak, id = g.id] {
                auto handler = weak.lock();
                if (handler && *handler) (*handler)(id);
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
    // The grabs were made on the old key codes and NumLock bit: release
    // exactly those, then grab by the new mapping.
    for (auto& [ref, g] : m_grabs) ungrab(g);
    for (auto& [ref, g] : m_grabs) {
        if (grab(g)) continue;
        std::fprintf(stderr,
                     "halvorin: after a keyboard change, the hot key with key code %u is held by another "
                     "program or no key types it\n",
                     static_cast<unsigned>(g.keyCode));
    }
}

} // namespace halvorin::x11
