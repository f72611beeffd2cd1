// The text a key symbol types, as UTF-8: what key taps report as characters.
#pragma once

#include <cstdint>
#include <string>

namespace halvorin::x11 {

// Every keysym that stands for a character (Latin, Cyrillic, Greek, Hebrew,
// Arabic, Thai, the Unicode keysyms, the euro sign…) as that character;
// Return, Tab, BackSpace and Escape as the control characters the
// program's key events carry ("\r", "\t", "\x7f", "\x1b"). Empty for
// everything else (arrows, function keys, modifiers).
std::string keysymText(std::uint32_t keysym);

} // namespace halvorin::x11
