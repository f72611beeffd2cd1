// The keyboard mapping as the server has it now: which key codes type a
// keysym, what a key code types, and which modifier bit NumLock sets.
#pragma once

#include "platform/x11/Connection.h"
#include "platform/x11/Events.h"

#include <xcb/xcb_keysyms.h>

#include <cstdint>
#include <optional>
#include <vector>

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
    // What `keycode` types in `column` (0 plain, 1 with Shift); 0 for nothing.
    std::uint32_t keysymAt(xcb_keycode_t keycode, int column);
    // The modifier bit that NumLock sets (0 when no modifier holds it).
    std::uint16_t numLockMask();
    // `mods` with and without Caps Lock and NumLock: a passive grab of each
    // keeps a combination working whatever the lock keys' state.
    std::vector<std::uint16_t> lockVariants(std::uint16_t mods);

    // Forgets what it read after a mapping change; the next question reads again.
    void onEvent(const Event& event);

private:
    Connection& m_conn;
    xcb_key_symbols_t* m_symbols;
    std::optional<std::uint16_t> m_numLock;
};

} // namespace halvorin::x11
