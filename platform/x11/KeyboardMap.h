// The keyboard mapping as the server has it now: which key codes type a
// keysym, what a key code types in the keyboard's state, and which
// modifier bit NumLock sets.
#pragma once

#include "platform/x11/Connection.h"
#include "platform/x11/Events.h"

#include <xcb/xcb_keysyms.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace halvorin::x11 {

class KeyboardMap {
public:
    explicit KeyboardMap(Connection& conn);
    ~KeyboardMap();
    KeyboardMap(const KeyboardMap&) = delete;
    KeyboardMap& operator=(const KeyboardMap&) = delete;

    // The key codes whose unshifted symbol is `keysym`; where no key has it
    // unshifted, those that type it in any column. Empty: no key types it.
    std::vector<xcb_keycode_t> keycodesFor(std::uint32_t keysym);
    // What `keycode` types in `column` (0 plain, 1 with Shift) of the first
    // group; 0 for nothing. The program's key codes are named by it, so
    // that a key keeps its name whichever layout is active.
    std::uint32_t keysymAt(xcb_keycode_t keycode, int column);
    // What `keycode` types now: in the active group (layout), at the level
    // the core modifiers `mods` choose (Shift, Caps Lock, NumLock, AltGr).
    struct Typed {
        std::uint32_t keysym = 0; // 0 for nothing
        std::string text;         // UTF-8; empty for none
    };
    Typed typed(xcb_keycode_t keycode, std::uint16_t mods);
    // The modifier bit that NumLock sets (0 when no modifier holds it).
    std::uint16_t numLockMask();
    // `mods` with and without Caps Lock and NumLock: a passive grab of each
    // keeps a combination working whatever the lock keys' state.
    std::vector<std::uint16_t> lockVariants(std::uint16_t mods);

    // Forgets what it read after a mapping change (the next question reads
    // again), and follows the group the keyboard's state changes to.
    void onEvent(const Event& event);

private:
    // The server's keymap and state for the core keyboard, read on first use;
    // false where XKB is missing.
    bool loadKeymap();
    void forgetKeymap();

    Connection& m_conn;
    xcb_key_symbols_t* m_symbols;
    std::optional<std::uint16_t> m_numLock;
    xkb_context* m_context = nullptr;
    xkb_keymap* m_keymap = nullptr;
    xkb_state* m_state = nullptr;  // the server's, group and modifiers
    xkb_state* m_lookup = nullptr; // one key's modifiers in the server's group
    bool m_keymapFailed = false;
};

} // namespace halvorin::x11
