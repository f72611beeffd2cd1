// The program's key codes and the X key symbols that name the same keys.
#pragma once

#include "core/KeyPress.h"

#include <array>
#include <cstdint>
#include <optional>

namespace halvorin {

struct KeySymbolOf {
    int keyCode;
    std::uint32_t keysym; // X11 keysym (X Window System Protocol, Appendix A)
};

// One row per key of the program's table, each naming the keysym the key
// types with no modifier on a US layout. Letters and digits are named by
// what they type, so a hot key follows its letter on any layout.
inline constexpr std::array<KeySymbolOf, 74> kKeySymbols{{
    {keycode::kA, 0x61},
    {keycode::kS, 0x73},
    {keycode::kD, 0x64},
    {keycode::kF, 0x66},
    {keycode::kH, 0x68},
    {keycode::kG, 0x67},
    {keycode::kZ, 0x7a},
    {keycode::kX, 0x78},
    {keycode::kC, 0x63},
    {keycode::kV, 0x76},
    {keycode::kB, 0x62},
    {keycode::kQ, 0x71},
    {keycode::kW, 0x77},
    {keycode::kE, 0x65},
    {keycode::kR, 0x72},
    {keycode::kY, 0x79},
    {keycode::kT, 0x74},
    {keycode::kO, 0x6f},
    {keycode::kU, 0x75},
    {keycode::kI, 0x69},
    {keycode::kP, 0x70},
    {keycode::kL, 0x6c},
    {keycode::kJ, 0x6a},
    {keycode::kK, 0x6b},
    {keycode::kN, 0x6e},
    {keycode::kM, 0x6d},
    {keycode::k1, 0x31},
    {keycode::k2, 0x32},
    {keycode::k3, 0x33},
    {keycode::k4, 0x34},
    {keycode::k5, 0x35},
    {keycode::k6, 0x36},
    {keycode::k7, 0x37},
    {keycode::k8, 0x38},
    {keycode::k9, 0x39},
    {keycode::k0, 0x30},
    {keycode::kEqual, 0x3d},           // equal
    {keycode::kMinus, 0x2d},           // minus
    {keycode::kRightBracket, 0x5d},    // bracketright
    {keycode::kLeftBracket, 0x5b},     // bracketleft
    {keycode::kQuote, 0x27},           // apostrophe
    {keycode::kSemicolon, 0x3b},       // semicolon
    {keycode::kBackslash, 0x5c},       // backslash
    {keycode::kComma, 0x2c},           // comma
    {keycode::kSlash, 0x2f},           // slash
    {keycode::kPeriod, 0x2e},          // period
    {keycode::kGrave, 0x60},           // grave
    {keycode::kReturn, 0xff0d},        // Return
    {keycode::kTab, 0xff09},           // Tab
    {keycode::kSpace, 0x20},           // space
    {keycode::kDelete, 0xff08},        // BackSpace
    {keycode::kEscape, 0xff1b},        // Escape
    {keycode::kKeypadEnter, 0xff8d},   // KP_Enter
    {keycode::kForwardDelete, 0xffff}, // Delete
    {keycode::kHome, 0xff50},          // Home
    {keycode::kEnd, 0xff57},           // End
    {keycode::kPageUp, 0xff55},        // Prior
    {keycode::kPageDown, 0xff56},      // Next
    {keycode::kLeftArrow, 0xff51},     // Left
    {keycode::kRightArrow, 0xff53},    // Right
    {keycode::kDownArrow, 0xff54},     // Down
    {keycode::kUpArrow, 0xff52},       // Up
    {keycode::kF1, 0xffbe},
    {keycode::kF2, 0xffbf},
    {keycode::kF3, 0xffc0},
    {keycode::kF4, 0xffc1},
    {keycode::kF5, 0xffc2},
    {keycode::kF6, 0xffc3},
    {keycode::kF7, 0xffc4},
    {keycode::kF8, 0xffc5},
    {keycode::kF9, 0xffc6},
    {keycode::kF10, 0xffc7},
    {keycode::kF11, 0xffc8},
    {keycode::kF12, 0xffc9},
}};

// The keysym a key code names; nothing for a code outside the table.
constexpr std::optional<std::uint32_t> keysymForKeyCode(int keyCode) {
    for (const auto& row : kKeySymbols)
        if (row.keyCode == keyCode) return row.keysym;
    return std::nullopt;
}

// The key code for a keysym a key types with no modifier; upper-case
// letters name the same key as lower-case ones. Nothing for other keysyms.
constexpr std::optional<int> keyCodeForKeysym(std::uint32_t keysym) {
    if (keysym >= 0x41 && keysym <= 0x5a) keysym += 0x20; // A..Z
    if (keysym == 0xfe20) keysym = 0xff09;                // ISO_Left_Tab: Shift+Tab
    for (const auto& row : kKeySymbols)
        if (row.keysym == keysym) return row.keyCode;
    return std::nullopt;
}

} // namespace halvorin
