// Key symbols as the UTF-8 text they type.
#include "platform/x11/KeysymText.h"

namespace halvorin::x11 {

std::string utf8(std::uint32_t cp) {
    std::string out;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xc0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
        if (cp >= 0xd800 && cp <= 0xdfff) return {};
        out += static_cast<char>(0xe0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else if (cp <= 0x10ffff) {
        out += static_cast<char>(0xf0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    }
    return out;
}

std::string keysymText(std::uint32_t keysym) {
    // Latin-1 keysyms are their own code points (X Protocol, Appendix A).
    if ((keysym >= 0x20 && keysym <= 0x7e) || (keysym >= 0xa0 && keysym <= 0xff)) return utf8(keysym);
    // Unicode keysyms: 0x01000000 plus the code point; below U+00A0 the
    // Latin-1 keysyms stand for the characters instead.
    if (keysym >= 0x010000a0 && keysym <= 0x0110ffff) return utf8(keysym - 0x01000000);
    switch (keysym) {
    case 0xff0d: // Return
    case 0xff8d: // KP_Enter
        return "\r";
    case 0xff09: // Tab
    case 0xfe20: // ISO_Left_Tab
        return "\t";
    case 0xff08: return "\x7f"; // BackSpace
    case 0xff1b: return "\x1b"; // Escape
    default: return {};
    }
}

} // namespace halvorin::x11
