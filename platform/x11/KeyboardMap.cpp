// The keyboard mapping, read lazily and forgotten on mapping changes.
#include "platform/x11/KeyboardMap.h"

#include "platform/x11/Request.h"

#include <xcb/xcb_keysyms.h>

#include <algorithm>

namespace halvorin::x11 {

namespace {
constexpr std::uint32_t kNumLock = 0xff7f;
}

KeyboardMap::KeyboardMap(Connection& conn) : m_conn(conn), m_symbols(xcb_key_symbols_alloc(conn.get())) {}

KeyboardMap::~KeyboardMap() { xcb_key_symbols_free(m_symbols); }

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
    if (!std::holds_alternative<KeyboardMappingEvent>(event)) return;
    // xcb-keysyms re-reads the whole mapping on its next question.
    xcb_key_symbols_free(m_symbols);
    m_symbols = xcb_key_symbols_alloc(m_conn.get());
    m_numLock.reset();
}

} // namespace halvorin::x11
