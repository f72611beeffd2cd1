// Key chords typed through XTest on the tests' own connection, and the
// keysyms the end-to-end tests press.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <string>
#include <vector>

namespace halvorin::e2e {

namespace keysym {
inline constexpr std::uint32_t kControlL = 0xffe3, kAltL = 0xffe9, kShiftL = 0xffe1, kLeft = 0xff51, kUp = 0xff52,
                               kRight = 0xff53, kDown = 0xff54, kSpace = 0x20, kReturn = 0xff0d, kEscape = 0xff1b;
} // namespace keysym

// Presses the keys in order and releases them in reverse; returns once the
// server has handled it all. A keysym no key types fails the test.
void chord(xcb_connection_t* conn, const std::vector<std::uint32_t>& keysyms);
// The same for keys named by their key codes: a key by its place on the
// keyboard, whatever the layout makes it type.
void pressKeys(xcb_connection_t* conn, const std::vector<xcb_keycode_t>& keycodes);
// Types ASCII text key by key.
void type(xcb_connection_t* conn, const std::string& text);

} // namespace halvorin::e2e
