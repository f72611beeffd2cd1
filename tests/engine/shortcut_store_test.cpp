// The shortcut overrides: reading stored entries of every shape, changing,
// clearing and resetting them, the default table and the effective shortcuts.
#include "engine/ShortcutStore.h"
#include "engine/Shortcuts.h"
#include "support/EngineFixture.h"

#include <gmock/gmock.h>

namespace halvorin {

// GoogleTest finds this printer by argument-dependent lookup, so it has to stay in halvorin
// itself; inside the unnamed namespace below it would not be found. The switch back to std::dec
// keeps later numbers in the same failure message from coming out in hexadecimal.
void PrintTo(const Shortcut& s, std::ostream* os) {
    *os << "{" << s.keyCode << ", 0x" << std::hex << s.modifiers << std::dec << ", \"" << s.keyEquivalent << "\"}";
}

namespace {

using Json = platform::DefaultsValue;
// Equals 786432 (0xC0000), the modifier number written out in the JSON texts below.
constexpr std::uint64_t kCtrlOpt = modifier::kControl | modifier::kOption;

class ShortcutStoreTest : public test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // Counts change notifications, so a test can tell a call that only reads from one that
        // changes the store.
        desktop.defaultCenter().addObserver(ShortcutStore::changed, [this](const platform::UserInfo&) { ++posts; });
    }
    // The stored dictionary as JSON text, as a settings file would hold it;
    // parsing it gives the value types a reload gives.
    void store(const char* json) { set(ShortcutStore::kDefaultsKey, Json::parse(json)); }
    // Empty when the key is absent, which is a different state from a stored but empty dictionary;
    // the tests for reset rely on telling the two apart.
    std::optional<Json> stored() { return desktop.defaults().object(ShortcutStore::kDefaultsKey); }

    // The same shortcut as the leftHalf row of the default table; the three bytes are U+F702 in
    // UTF-8.
    const Shortcut fallback{123, kCtrlOpt, "\xEF\x9C\x82"};
    int posts = 0;
};

// An entry has three possible outcomes: the stored shortcut, nothing when it was cleared, or the
// caller's fallback when it is malformed. isCustomized() asks only whether an entry exists, so it
// is true even for a malformed one that resolves to the default.
TEST_F(ShortcutStoreTest, ResolveTakesOnlyWellFormedEntries) {
    struct Case {
        const char* entry; // the value stored under "leftHalf"
        std::optional<Shortcut> expected;
    };
    const std::optional<Shortcut> kDefault = fallback;
    // Types are matched strictly: 32.0 parses as a floating-point number and is refused although
    // its value is whole. The large numbers probe the widths: 4294967296 is 2^32 and still fits
    // the key code, 9223372036854775808 is 2^63, one more than a signed 64-bit integer holds, and
    // 18446744073709551615 is the largest unsigned 64-bit value, accepted as modifiers. A negative
    // number is refused as modifiers but means "cleared" as a key code.
    const Case cases[] = {
        {R"([32, 786432, "u"])", Shortcut{32, kCtrlOpt, "u"}},
        {R"([0, 0, ""])", Shortcut{0, 0, ""}},
        {R"([32, 8454144, "u"])", Shortcut{32, 0x810000, "u"}},    // other flags kept as stored
        {R"([-1, 0, ""])", std::nullopt},                          // cleared
        {R"([-7, 5, "x"])", std::nullopt},                         // any negative code clears
        {R"([4294967296, 0, "x"])", Shortcut{4294967296, 0, "x"}}, // read as stored; registration refuses it
        {R"([32, 786432])", kDefault},
        {R"([32, 786432, "u", 1])", kDefault},
        {R"([])", kDefault},
        {R"(["32", 786432, "u"])", kDefault},
        {R"([32.0, 786432, "u"])", kDefault},
        {R"([32.5, 786432, "u"])", kDefault},
        {R"([true, 786432, "u"])", kDefault},
        {R"([null, 786432, "u"])", kDefault},
        {R"([32, -1, "u"])", kDefault},
        {R"([32, 1.5, "u"])", kDefault},
        {R"([32, "786432", "u"])", kDefault},
        {R"([32, 786432, 117])", kDefault},
        {R"([32, 786432, null])", kDefault},
        {R"([9223372036854775808, 0, "x"])", kDefault}, // past the widest key code
        {R"([32, 18446744073709551615, "u"])", Shortcut{32, 0xFFFFFFFFFFFFFFFF, "u"}},
    };
    for (const auto& c : cases) {
        store((std::string(R"({"leftHalf": )") + c.entry + "}").c_str());
        EXPECT_EQ(ShortcutStore::resolve("leftHalf", fallback), c.expected) << c.entry;
        EXPECT_TRUE(ShortcutStore::isCustomized("leftHalf")) << c.entry;
        EXPECT_EQ(ShortcutStore::resolve("rightHalf", fallback), kDefault) << "other names keep their default";
        EXPECT_FALSE(ShortcutStore::isCustomized("rightHalf"));
    }
    EXPECT_EQ(posts, 0) << "reading posts nothing";
}

// A value that is not a list, anywhere in the dictionary, makes the whole dictionary unreadable,
// so even the well-formed leftHalf entry beside it is ignored. A malformed list is milder: it
// affects only its own name, as the test above shows.
TEST_F(ShortcutStoreTest, AnUnreadableDictionaryMeansNoOverrides) {
    const char* cases[] = {
        R"("text")",
        R"([[32, 786432, "u"]])",
        R"(42)",
        R"(null)",
        R"({"leftHalf": [32, 786432, "u"], "junk": {"a": 1}})",
        R"({"leftHalf": [32, 786432, "u"], "junk": "x"})",
        R"({"leftHalf": [32, 786432, "u"], "junk": null})",
    };
    for (const char* value : cases) {
        store(value);
        EXPECT_EQ(ShortcutStore::resolve("leftHalf", fallback), fallback) << value;
        // An action without a default passes nullopt as its fallback and must get nullopt back,
        // not an empty shortcut.
        EXPECT_EQ(ShortcutStore::resolve("almostMaximize", std::nullopt), std::nullopt) << value;
        EXPECT_FALSE(ShortcutStore::isCustomized("leftHalf")) << value;
    }
    desktop.defaults().remove(ShortcutStore::kDefaultsKey);
    EXPECT_EQ(ShortcutStore::resolve("leftHalf", fallback), fallback);
    EXPECT_EQ(ShortcutStore::resolve("almostMaximize", std::nullopt), std::nullopt);
}

TEST_F(ShortcutStoreTest, SetClearAndResetWriteTheStoredFormat) {
    ShortcutStore::set(Shortcut{32, kCtrlOpt, "u"}, "topLeft");
    EXPECT_EQ(posts, 1);
    ASSERT_TRUE(stored());
    EXPECT_EQ(stored()->dump(), R"({"topLeft":[32,786432,"u"]})");
    const Json entry = stored()->at("topLeft");
    // dump() prints signed and unsigned numbers alike, so the types are checked separately. They
    // matter because reading an entry back depends on the number type.
    EXPECT_TRUE(entry[0].is_number_integer());
    EXPECT_TRUE(entry[1].is_number_unsigned());

    ShortcutStore::set(std::nullopt, "undo");
    EXPECT_EQ(posts, 2);
    // Clearing stores a marker instead of removing the entry, since a missing entry would bring
    // the default back. The marker is a negative key code because 0 is a real key: [0, 0, ""]
    // reads as a shortcut.
    EXPECT_EQ((*stored())["undo"].dump(), R"([-1,0,""])");
    EXPECT_EQ(ShortcutStore::resolve("undo", Shortcuts::undoDefault()), std::nullopt);
    EXPECT_TRUE(ShortcutStore::isCustomized("undo")) << "a cleared shortcut counts as customised";

    ShortcutStore::reset("undo");
    EXPECT_EQ(posts, 3);
    EXPECT_EQ(ShortcutStore::resolve("undo", Shortcuts::undoDefault()), Shortcuts::undoDefault());
    EXPECT_FALSE(ShortcutStore::isCustomized("undo"));
    EXPECT_EQ(stored()->dump(), R"({"topLeft":[32,786432,"u"]})");

    ShortcutStore::reset("topLeft");
    EXPECT_EQ(posts, 4);
    ASSERT_TRUE(stored()) << "removing the last entry leaves an empty dictionary";
    EXPECT_EQ(stored()->dump(), "{}");

    ShortcutStore::reset("never-set");
    EXPECT_EQ(posts, 5) << "every change posts, even one that removes nothing";

    ShortcutStore::set(Shortcut{2, kCtrlOpt, "d"}, "firstThird");
    // Without a name, reset() drops the key itself, unlike resetting the last single entry, which
    // leaves "{}" behind. The set and the reset post once each, taking the count from 5 to 7.
    ShortcutStore::reset();
    EXPECT_EQ(posts, 7);
    EXPECT_FALSE(stored()) << "resetting everything removes the key";
}

// A value that is not a list makes every override read as absent. A change
// must not turn that into the loss of every other override the user has.
TEST_F(ShortcutStoreTest, ChangesKeepTheUsersOtherOverridesNextToAnUnreadableValue) {
    // Two values here are not lists, "junk" and "more", so at first leftHalf reads as its default.
    // The next change drops those two and leftHalf becomes readable again. "odd" is a list of the
    // wrong length and is written back untouched.
    store(R"({"leftHalf": [0, 786432, "a"], "picker": [-1, 0, ""], "odd": [1, 2], "junk": "x", "more": {"k": 1}})");
    ASSERT_EQ(ShortcutStore::resolve("leftHalf", fallback), fallback);

    ShortcutStore::set(Shortcut{6, kCtrlOpt, "z"}, "undo");
    EXPECT_EQ(stored()->dump(), R"({"leftHalf":[0,786432,"a"],"odd":[1,2],"picker":[-1,0,""],"undo":[6,786432,"z"]})")
        << "every list entry is kept; only the unreadable values go";
    EXPECT_EQ(ShortcutStore::resolve("leftHalf", fallback), (Shortcut{0, kCtrlOpt, "a"}));
    EXPECT_EQ(ShortcutStore::resolve("picker", Shortcuts::pickerDefault()), std::nullopt);
    EXPECT_EQ(ShortcutStore::resolve("odd", fallback), fallback) << "a malformed list still reads as absent";

    store(R"({"leftHalf": [0, 786432, "a"], "junk": 7})");
    // "picker" is not stored here, yet the reset still rewrites the dictionary and so removes the
    // unreadable "junk".
    ShortcutStore::reset("picker");
    EXPECT_EQ(stored()->dump(), R"({"leftHalf":[0,786432,"a"]})");

    // Nothing can be read from a value that is not a dictionary; a change
    // replaces it with one.
    store(R"(["leftHalf", [0, 786432, "a"]])");
    ShortcutStore::set(std::nullopt, "center");
    EXPECT_EQ(stored()->dump(), R"({"center":[-1,0,""]})");
}

TEST_F(ShortcutStoreTest, DefaultTableMatchesTheKeysItShows) {
    using W = WindowAction;
    struct Row {
        W action;
        int keyCode;
        const char* display;
    };
    // Key codes alone are not unique: 123 and 124 each appear twice, and only the extra modifier
    // separates moving to another display from taking a half. Comparing display() covers the
    // modifiers and the key name together.
    const Row rows[] = {
        {W::leftHalf, 123, "Ctrl+Alt+Left"},
        {W::rightHalf, 124, "Ctrl+Alt+Right"},
        {W::topHalf, 126, "Ctrl+Alt+Up"},
        {W::bottomHalf, 125, "Ctrl+Alt+Down"},
        {W::topLeft, 32, "Ctrl+Alt+U"},
        {W::topRight, 34, "Ctrl+Alt+I"},
        {W::bottomLeft, 38, "Ctrl+Alt+J"},
        {W::bottomRight, 40, "Ctrl+Alt+K"},
        {W::firstThird, 2, "Ctrl+Alt+D"},
        {W::centerThird, 3, "Ctrl+Alt+F"},
        {W::lastThird, 5, "Ctrl+Alt+G"},
        {W::firstTwoThirds, 14, "Ctrl+Alt+E"},
        {W::lastTwoThirds, 17, "Ctrl+Alt+T"},
        {W::maximize, 36, "Ctrl+Alt+Return"},
        {W::center, 8, "Ctrl+Alt+C"},
        {W::restore, 51, "Ctrl+Alt+Backspace"},
        {W::nextDisplay, 124, "Ctrl+Alt+Super+Right"},
        {W::previousDisplay, 123, "Ctrl+Alt+Super+Left"},
    };
    const auto& table = Shortcuts::defaultActions();
    EXPECT_EQ(table.size(), 18u);
    EXPECT_FALSE(table.contains(W::almostMaximize));
    for (const auto& row : rows) {
        ASSERT_TRUE(table.contains(row.action)) << row.action;
        EXPECT_EQ(table.at(row.action).keyCode, row.keyCode) << row.action;
        EXPECT_EQ(table.at(row.action).display(), row.display) << row.action;
    }
    // Arrow keys are stored as private-use characters, U+F700 to U+F703 for up, down, left and
    // right, while display() shows their names.
    EXPECT_EQ(table.at(W::leftHalf).keyEquivalent, "\uF702");
    EXPECT_EQ(table.at(W::nextDisplay).keyEquivalent, "\uF703");
    EXPECT_EQ(table.at(W::topHalf).keyEquivalent, "\uF700");
    EXPECT_EQ(table.at(W::bottomHalf).keyEquivalent, "\uF701");
    EXPECT_EQ(table.at(W::maximize).keyEquivalent, "\r");
    EXPECT_EQ(table.at(W::restore).keyEquivalent, "\b");
    EXPECT_EQ(Shortcuts::pickerDefault().display(), "Ctrl+Alt+Space");
    EXPECT_EQ(Shortcuts::undoDefault().display(), "Ctrl+Alt+Z");
    // The order is by layout position, not by code: 23 comes before 22 and 25 comes last, so the
    // array must not be sorted.
    EXPECT_EQ(Shortcuts::layoutKeyCodes, (std::array<int, 9>{18, 19, 20, 21, 23, 22, 26, 28, 25}));
}

TEST_F(ShortcutStoreTest, EffectiveActionsFollowTheOverrides) {
    using W = WindowAction;
    EXPECT_EQ(Shortcuts::actions(), Shortcuts::defaultActions());

    store(
        R"({"leftHalf": [-1, 0, ""], "almostMaximize": [0, 786432, "a"], "center": [8, 917504, "c"], "topHalf": [1, 2]})");
    auto actions = Shortcuts::actions();
    // Still 18, but not the same 18: leftHalf is cleared and drops out, while almostMaximize,
    // which has no default, comes in through its override. For "center", 917504 is 786432 plus
    // 131072, the bit shown as Shift.
    EXPECT_EQ(actions.size(), 18u);
    EXPECT_FALSE(actions.contains(W::leftHalf)) << "cleared";
    EXPECT_EQ(actions.at(W::almostMaximize).display(), "Ctrl+Alt+A") << "recorded by the user";
    EXPECT_EQ(actions.at(W::center).display(), "Ctrl+Alt+Shift+C");
    EXPECT_EQ(actions.at(W::topHalf), Shortcuts::defaultActions().at(W::topHalf)) << "malformed entry: the default";
}

} // namespace
} // namespace halvorin
