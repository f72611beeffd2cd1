// The text a key symbol types, as UTF-8: what key taps report as characters.
#pragma once

#include <cstdint>
#include <string>

namespace halvorin::x11 {

// Printable Latin-1 keysyms and the Unicode keysyms (0x1000000 + code point)
// as their character; Return, Tab, BackSpace and Escape as the control
// characters the program's key events carry ("\r", "\t", "\x7f", "\x1b").
// Empty for everything else (arrows, function keys, modifiers).
std::string keysymText(std::uint32_t keysym);

// A code point as UTF-8; empty for surrogates and values past U+10FFFF.
std::string utf8(std::uint32_t codePoint);

} // namespace halvorin::x11
