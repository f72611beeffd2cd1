// Key symbols as the UTF-8 text they type.
#include "platform/x11/KeysymText.h"

#include <xkbcommon/xkbcommon.h>

namespace halvorin::x11 {

std::string keysymText(std::uint32_t keysym) {
    switch (keysym) {
    case 0xff0d: // Return
    case 0xff8d: // KP_Enter
        return "\r";
    case 0xff09: // Tab
    case 0xfe20: // ISO_Left_Tab
        return "\t";
    case 0xff08: return "\x7f"; // BackSpace
    case 0xff1b: return "\x1b"; // Escape
    default: break;
    }
    // A surrogate is no character, though the library would encode it.
    if (keysym >= 0x100d800 && keysym <= 0x100dfff) return {};
    // The keyboard library knows the character of every keysym that has one.
    char buffer[8] = {};
    const int written = xkb_keysym_to_utf8(keysym, buffer, sizeof buffer);
    if (written <= 1) return {};
    std::string text(buffer, static_cast<std::size_t>(written - 1));
    // Other keys' control characters (Delete, Linefeed, the keypad's) are no text.
    const auto first = static_cast<unsigned char>(text.front());
    if (text.size() == 1 && (first < 0x20 || first == 0x7f)) return {};
    return text;
}

} // namespace halvorin::x11
