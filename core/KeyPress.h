// One key press as the picker receives it, independent of the desktop that produced it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace halvorin {

// Hardware key codes in the program's key-code table; the desktop layer
// translates its own key symbols into these.
namespace keycode {
// Letters, by the position their keys have on a US keyboard.
inline constexpr int kA = 0;
inline constexpr int kS = 1;
inline constexpr int kD = 2;
inline constexpr int kF = 3;
inline constexpr int kH = 4;
inline constexpr int kG = 5;
inline constexpr int kZ = 6;
inline constexpr int kX = 7;
inline constexpr int kC = 8;
inline constexpr int kV = 9;
inline constexpr int kB = 11;
inline constexpr int kQ = 12;
inline constexpr int kW = 13;
inline constexpr int kE = 14;
inline constexpr int kR = 15;
inline constexpr int kY = 16;
inline constexpr int kT = 17;
inline constexpr int kO = 31;
inline constexpr int kU = 32;
inline constexpr int kI = 34;
inline constexpr int kP = 35;
inline constexpr int kL = 37;
inline constexpr int kJ = 38;
inline constexpr int kK = 40;
inline constexpr int kN = 45;
inline constexpr int kM = 46;
// The digit row.
inline constexpr int k1 = 18;
inline constexpr int k2 = 19;
inline constexpr int k3 = 20;
inline constexpr int k4 = 21;
inline constexpr int k6 = 22;
inline constexpr int k5 = 23;
inline constexpr int k9 = 25;
inline constexpr int k7 = 26;
inline constexpr int k8 = 28;
inline constexpr int k0 = 29;
// Punctuation.
inline constexpr int kEqual = 24;
inline constexpr int kMinus = 27;
inline constexpr int kRightBracket = 30;
inline constexpr int kLeftBracket = 33;
inline constexpr int kQuote = 39;
inline constexpr int kSemicolon = 41;
inline constexpr int kBackslash = 42;
inline constexpr int kComma = 43;
inline constexpr int kSlash = 44;
inline constexpr int kPeriod = 47;
inline constexpr int kGrave = 50;
// Editing and navigation.
inline constexpr int kReturn = 36;
inline constexpr int kTab = 48;
inline constexpr int kSpace = 49;
inline constexpr int kDelete = 51; // backwards delete, the Backspace key
inline constexpr int kEscape = 53;
inline constexpr int kKeypadEnter = 76;
inline constexpr int kHome = 115;
inline constexpr int kPageUp = 116;
inline constexpr int kForwardDelete = 117;
inline constexpr int kEnd = 119;
inline constexpr int kPageDown = 121;
inline constexpr int kLeftArrow = 123;
inline constexpr int kRightArrow = 124;
inline constexpr int kDownArrow = 125;
inline constexpr int kUpArrow = 126;
// Function keys.
inline constexpr int kF1 = 122;
inline constexpr int kF2 = 120;
inline constexpr int kF3 = 99;
inline constexpr int kF4 = 118;
inline constexpr int kF5 = 96;
inline constexpr int kF6 = 97;
inline constexpr int kF7 = 98;
inline constexpr int kF8 = 100;
inline constexpr int kF9 = 101;
inline constexpr int kF10 = 109;
inline constexpr int kF11 = 103;
inline constexpr int kF12 = 111;
} // namespace keycode

// Modifier flags of a key press. Command is the Super key on X11, Option
// the Alt key.
namespace modifier {
inline constexpr std::uint64_t kShift = 0x20000;
inline constexpr std::uint64_t kControl = 0x40000;
inline constexpr std::uint64_t kOption = 0x80000;
inline constexpr std::uint64_t kCommand = 0x100000;
} // namespace modifier

struct KeyPress {
    int keyCode = 0;
    std::uint64_t modifierFlags = 0;
    // What the key types with no modifier but Shift applied, as UTF-8;
    // absent when the key types nothing (an arrow, a function key).
    std::optional<std::string> characters;

    bool has(std::uint64_t flag) const { return (modifierFlags & flag) != 0; }
    bool operator==(const KeyPress&) const = default;
};

} // namespace halvorin
