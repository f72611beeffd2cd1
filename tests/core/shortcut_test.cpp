// Shortcuts: how they read, their hot-key modifier masks and what makes two equal.
#include "core/Shortcut.h"

#include <gtest/gtest.h>

#include <string>

namespace halvorin {
namespace {

constexpr std::uint64_t kShift = modifier::kShift;
constexpr std::uint64_t kControl = modifier::kControl;
constexpr std::uint64_t kOption = modifier::kOption;
constexpr std::uint64_t kCommand = modifier::kCommand;

TEST(ShortcutTest, DisplayPutsModifiersInFixedOrderThenTheKeyName) {
    struct Case {
        Shortcut shortcut;
        std::string expected;
    };
    const Case cases[] = {
        {{123, kControl | kOption, "\xEF\x9C\x82"}, "Ctrl+Alt+Left"},
        {{32, kControl | kOption, "u"}, "Ctrl+Alt+U"},
        {{49, kControl | kOption, " "}, "Ctrl+Alt+Space"},
        {{124, kControl | kOption | kCommand, "\xEF\x9C\x83"}, "Ctrl+Alt+Super+Right"},
        // Every modifier, given in the opposite order: still Ctrl, Alt, Shift, Super.
        {{6, kCommand | kShift | kOption | kControl, "z"}, "Ctrl+Alt+Shift+Super+Z"},
        {{6, kShift | kCommand, "z"}, "Shift+Super+Z"},
        {{6, 0, "z"}, "Z"},
        // Named keys, whatever their character.
        {{126, 0, ""}, "Up"},
        {{125, 0, ""}, "Down"},
        {{36, kControl, "\r"}, "Ctrl+Return"},
        {{51, 0, "\b"}, "Backspace"},
        {{117, 0, "x"}, "Del"},
        {{48, 0, "\t"}, "Tab"},
        {{53, 0, "\x1B"}, "Esc"},
        {{115, 0, ""}, "Home"},
        {{119, 0, ""}, "End"},
        {{116, 0, ""}, "PgUp"},
        {{121, 0, ""}, "PgDown"},
        // Other keys show their character in upper case, by Unicode's rules.
        {{41, kOption, ";"}, "Alt+;"},
        {{39, 0, "é"}, "É"},
        {{27, 0, "ß"}, "SS"},
        {{18, 0, "1"}, "1"},
        {{200, 0, ""}, ""},
        // Flags other than the four are not shown.
        {{0, 0x10000 | 0x800000, "a"}, "A"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.shortcut.display(), c.expected) << c.shortcut.keyCode;
}

TEST(ShortcutTest, DisplaySurvivesAMalformedKeyEquivalent) {
    Shortcut s{7, kControl, std::string("\xFF\xC3", 2)};
    EXPECT_TRUE(s.display().starts_with("Ctrl"));
}

TEST(ShortcutTest, CarbonModifiersMapEachFlagAndIgnoreOthers) {
    struct Case {
        std::uint64_t flags;
        std::uint32_t mask;
    };
    const Case cases[] = {
        {0, 0},
        {kControl, 0x1000},
        {kOption, 0x800},
        {kCommand, 0x100},
        {kShift, 0x200},
        {kControl | kOption, 0x1800},
        {kControl | kOption | kCommand, 0x1900},
        {kControl | kOption | kCommand | kShift, 0x1B00},
        // Caps Lock, Function and the device-dependent bits are ignored.
        {0x10000 | 0x800000 | 0xFFFF, 0},
        {~std::uint64_t{0}, 0x1B00},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(carbonModifiers(c.flags), c.mask) << std::hex << c.flags;
        EXPECT_EQ((Shortcut{0, c.flags, ""}.carbonModifiers()), c.mask);
    }
}

TEST(ShortcutTest, EqualityComparesKeyAndModifiersOnly) {
    const Shortcut base{32, kControl | kOption, "u"};
    EXPECT_EQ(base, (Shortcut{32, kControl | kOption, "U"})) << "the character does not count";
    EXPECT_EQ(base, (Shortcut{32, kControl | kOption, ""}));
    EXPECT_NE(base, (Shortcut{34, kControl | kOption, "u"}));
    EXPECT_NE(base, (Shortcut{32, kControl, "u"}));
    EXPECT_NE(base, (Shortcut{32, kControl | kOption | 0x10000, "u"})) << "modifier sets compare whole";
}

} // namespace
} // namespace halvorin
