// The text key symbols type, and the key-code table both ways.
#include "core/KeyCodes.h"
#include "platform/x11/KeysymText.h"

#include <gtest/gtest.h>

#include <set>

namespace halvorin::x11 {
namespace {

TEST(KeysymText, TypesLatin1UnicodeAndTheControlKeys) {
    struct Case {
        std::uint32_t keysym;
        std::string text;
    };
    const Case cases[] = {
        {0x61, "a"},
        {0x41, "A"},
        {0x20, " "},
        {0x7e, "~"},
        {0xe9, "\xc3\xa9"},              // eacute, Latin-1
        {0xa0, "\xc2\xa0"},              // nobreakspace
        {0x10020ac, "\xe2\x82\xac"},     // U+20AC euro sign, a Unicode keysym
        {0x101f600, "\xf0\x9f\x98\x80"}, // U+1F600, four bytes
        // The legacy keysyms of other scripts, as layouts send them.
        {0x6d6, "ж"},  // Cyrillic_zhe
        {0x6a6, "і"},  // Ukrainian_i
        {0x7e1, "α"},  // Greek_alpha
        {0x20ac, "€"}, // EuroSign
        {0x1b1, "ą"},  // aogonek
        {0x1e8, "č"},  // ccaron
        {0x2b9, "ı"},  // idotless
        {0xce0, "א"},  // hebrew_aleph
        {0x5c7, "ا"},  // Arabic_alef
        {0xda1, "ก"},  // Thai_kokai
        {0xff0d, "\r"},
        {0xff8d, "\r"},
        {0xff09, "\t"},
        {0xfe20, "\t"},
        {0xff08, "\x7f"},
        {0xff1b, "\x1b"},
        {0xff51, ""},    // Left
        {0xffbe, ""},    // F1
        {0xffe1, ""},    // Shift_L
        {0xffff, ""},    // Delete: a control character, no text
        {0xfe03, ""},    // ISO_Level3_Shift
        {0x7f, ""},      // not a Latin-1 keysym
        {0x100d800, ""}, // a surrogate is no character
        {0x1200000, ""}, // past U+10FFFF
    };
    for (const Case& c : cases) EXPECT_EQ(keysymText(c.keysym), c.text) << std::hex << c.keysym;
}

TEST(KeyCodeTable, EveryRowMapsBothWaysAndNoKeyOrSymbolRepeats) {
    std::set<int> codes;
    std::set<std::uint32_t> syms;
    for (const auto& row : kKeySymbols) {
        EXPECT_TRUE(codes.insert(row.keyCode).second) << "key code " << row.keyCode;
        EXPECT_TRUE(syms.insert(row.keysym).second) << "keysym " << row.keysym;
        EXPECT_EQ(keysymForKeyCode(row.keyCode), row.keysym);
        EXPECT_EQ(keyCodeForKeysym(row.keysym), row.keyCode);
    }
    struct Case {
        int keyCode;
        std::uint32_t keysym;
    };
    // Rows where position and symbol are easy to mix up.
    const Case spot[] = {{keycode::k5, 0x35},           {keycode::k6, 0x36},
                         {keycode::kDelete, 0xff08},    {keycode::kForwardDelete, 0xffff},
                         {keycode::kPageUp, 0xff55},    {keycode::kF1, 0xffbe},
                         {keycode::kF12, 0xffc9},       {keycode::kGrave, 0x60},
                         {keycode::kRightBracket, 0x5d}};
    for (const Case& c : spot) EXPECT_EQ(keysymForKeyCode(c.keyCode), c.keysym) << c.keyCode;
    EXPECT_EQ(keyCodeForKeysym(0x51), keycode::kQ) << "upper case names the same key";
    EXPECT_EQ(keyCodeForKeysym(0xfe20), keycode::kTab) << "Shift+Tab is the Tab key";
    EXPECT_FALSE(keysymForKeyCode(10));
    EXPECT_FALSE(keyCodeForKeysym(0xffe1)) << "Shift is no key of the table";
}

} // namespace
} // namespace halvorin::x11
