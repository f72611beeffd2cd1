// The keyboard mapping, read lazily and forgotten on mapping changes.
#include "platform/x11/KeyboardMap.h"

#include "platform/x11/KeysymText.h"
#include "platform/x11/Request.h"

#include <xcb/xcb_keysyms.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>

namespace halvorin::x11 {

namespace {
constexpr std::uint32_t kNumLock = 0xff7f;
}

KeyboardMap::KeyboardMap(Connection& conn) : m_conn(conn), m_symbols(xcb_key_symbols_alloc(conn.get())) {}

KeyboardMap::~KeyboardMap() {
    forgetKeymap();
    if (m_context) xkb_context_unref(m_context);
    xcb_key_symbols_free(m_symbols);
}

bool KeyboardMap::loadKeymap() {
    if (m_lookup) return true;
    if (m_keymapFailed) return false;
    m_keymapFailed = true;
    if (!m_context)
        m_context = xkb_context_new(
            static_cast<xkb_context_flags>(XKB_CONTEXT_NO_DEFAULT_INCLUDES | XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
    if (!m_context) return false;
    // The keymap comes whole from the server, never from files: it is what
    // the keyboard types, whatever set it up.
    const bool ready = xkb_x11_setup_xkb_extension(m_conn.get(), XKB_X11_MIN_MAJOR_XKB_VERSION,
                                                   XKB_X11_MIN_MINOR_XKB_VERSION, XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS,
                                                   nullptr, nullptr, nullptr, nullptr) == 1;
    const std::int32_t device = ready ? xkb_x11_get_core_keyboard_device_id(m_conn.get()) : -1;
    if (device >= 0) {
        m_keymap = xkb_x11_keymap_new_from_device(m_context, m_conn.get(), device, XKB_KEYMAP_COMPILE_NO_FLAGS);
        if (m_keymap) m_state = xkb_x11_state_new_from_device(m_keymap, m_conn.get(), device);
        if (m_state) m_lookup = xkb_state_new(m_keymap);
    }
    m_conn.noteReplyRead();
    if (!m_lookup) {
        forgetKeymap();
        return false;
    }
    m_keymapFailed = false;
    return true;
}

void KeyboardMap::forgetKeymap() {
    if (m_lookup) xkb_state_unref(m_lookup);
    if (m_state) xkb_state_unref(m_state);
    if (m_keymap) xkb_keymap_unref(m_keymap);
    m_lookup = nullptr;
    m_state = nullptr;
    m_keymap = nullptr;
}

KeyboardMap::Typed KeyboardMap::typed(xcb_keycode_t keycode, std::uint16_t mods) {
    Typed out;
    if (!loadKeymap()) {
        // Without XKB the core mapping's two columns are all there is.
        out.keysym = keysymAt(keycode, (mods & XCB_MOD_MASK_SHIFT) ? 1 : 0);
        if (out.keysym == 0) out.keysym = keysymAt(keycode, 0);
        out.text = keysymText(out.keysym);
        return out;
    }
    // The core modifier bits are the keymap's first eight modifiers, in
    // order; the group is the one the keyboard is in now.
    const auto group = xkb_state_serialize_layout(m_state, XKB_STATE_LAYOUT_EFFECTIVE);
    xkb_state_update_mask(m_lookup, mods & 0xff, 0, 0, 0, 0, group);
    out.keysym = xkb_state_key_get_one_sym(m_lookup, keycode);
    out.text = keysymText(out.keysym);
    return out;
}

std::vector<xcb_keycode_t> KeyboardMap::keycodesFor(std::uint32_t keysym) {
    std::vector<xcb_keycode_t> any;
    Owned<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(m_symbols, keysym));
    m_conn.noteReplyRead();
    if (!codes) return any;
    for (const xcb_keycode_t* c = codes.get(); *c != XCB_NO_SYMBOL; ++c)
        if (std::find(any.begin(), any.end(), *c) == any.end()) any.push_back(*c);
    std::vector<xcb_keycode_t> plain;
    for (xcb_keycode_t c : any)
        if (xcb_key_symbols_get_keysym(m_symbols, c, 0) == keysym) plain.push_back(c);
    return plain.empty() ? any : plain;
}

std::uint32_t KeyboardMap::keysymAt(xcb_keycode_t keycode, int column) {
    const std::uint32_t sym = xcb_key_symbols_get_keysym(m_symbols, keycode, column);
    m_conn.noteReplyRead();
    return sym;
}

std::vector<std::uint16_t> KeyboardMap::lockVariants(std::uint16_t mods) {
    const std::uint16_t numLock = numLockMask();
    std::vector<std::uint16_t> out{mods, static_cast<std::uint16_t>(mods | XCB_MOD_MASK_LOCK)};
    // NumLock may share a bit with a modifier of the combination itself.
    if (numLock && !(mods & numLock)) {
        out.push_back(static_cast<std::uint16_t>(mods | numLock));
        out.push_back(static_cast<std::uint16_t>(mods | numLock | XCB_MOD_MASK_LOCK));
    }
    return out;
}

std::uint16_t KeyboardMap::numLockMask() {
    if (m_numLock) return *m_numLock;
    std::vector<xcb_keycode_t> numLockKeys = keycodesFor(kNumLock);
    std::uint16_t mask = 0;
    Request<xcb_get_modifier_mapping_reply> request(m_conn, xcb_get_modifier_mapping(m_conn.get()));
    if (auto reply = request.reply()) {
        const xcb_keycode_t* keys = xcb_get_modifier_mapping_keycodes(reply.get());
        const int perModifier = reply->keycodes_per_modifier;
        // Eight rows: Shift, Lock, Control, Mod1 to Mod5 (X Protocol, SetModifierMapping).
        for (int mod = 0; mod < 8; ++mod)
            for (int i = 0; i < perModifier; ++i) {
                xcb_keycode_t key = keys[mod * perModifier + i];
                if (key != 0 && std::find(numLockKeys.begin(), numLockKeys.end(), key) != numLockKeys.end())
                    mask |= static_cast<std::uint16_t>(1u << mod);
            }
    }
    m_numLock = mask;
    return mask;
}

void KeyboardMap::onEvent(const Event& event) {
    if (const auto* state = std::get_if<ModifierStateEvent>(&event)) {
        if (m_state)
            xkb_state_update_mask(m_state, state->baseMods, state->latchedMods, state->lockedMods,
                                  static_cast<xkb_layout_index_t>(state->baseGroup),
                                  static_cast<xkb_layout_index_t>(state->latchedGroup), state->lockedGroup);
        return;
    }
    if (!std::holds_alternative<KeyboardMappingEvent>(event)) return;
    // xcb-keysyms re-reads the whole mapping on its next question; so does
    // the keymap, with the state the server has then.
    xcb_key_symbols_free(m_symbols);
    m_symbols = xcb_key_symbols_alloc(m_conn.get());
    m_numLock.reset();
    forgetKeymap();
    m_keymapFailed = false;
}

} // namespace halvorin::x11
