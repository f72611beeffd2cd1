// The picker's keys: every row of the key table, what is visible in each mode, paste and word delete.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/KeyPress.h"
#include "core/PickerKeys.h"
#include "core/UnicodeText.h"

namespace halvorin {
namespace {

using Outcome = PickerKeys::Outcome;

// Three windows, three applications and the browse tile. With an empty
// query the visible cards are 0, 1, 2 and the tile (6); while browsing 3, 4, 5.
PickerKeys standardKeys() {
    // The arguments are the labels, the indexes shown only in a search or while browsing, the
    // search limit for those (4), the index of the browse tile (6) and the browse limit (12). For
    // the query "ma" the visible cards are 0, 3 and 5: Mail Inbox, Maps and Mail.
    return PickerKeys({"Mail Inbox", "Safari News", "Notes Todo", "Maps", "Music", "Mail", "Open an app…"}, {3, 4, 5},
                      4, 6, 12);
}

// A snapshot of the picker's four changeable fields. The tests fill it by position, so the order
// of the members matters: {"ma", 2, true} is a selected query, {"", 0, false, true} is browsing
// with an empty query.
struct State {
    std::string query;
    int selected = 0;
    bool allSelected = false;
    bool browsing = false;
    // Compares all four fields, so a key that disturbs a field it should leave alone fails the
    // test as well.
    bool operator==(const State&) const = default;
};

// GoogleTest prints a failed comparison through this operator. It is found by argument-dependent
// lookup, so it has to stay in the same namespace as State.
std::ostream& operator<<(std::ostream& out, const State& s) {
    return out << "{\"" << s.query << "\", selected " << s.selected << (s.allSelected ? ", all selected" : "")
               << (s.browsing ? ", browsing" : "") << "}";
}

// The braces fill State by position and must follow the order of its members.
State stateOf(const PickerKeys& keys) { return {keys.query, keys.selected, keys.allSelected, keys.browsing}; }

// Writes the fields directly instead of pressing keys, so a test can begin in states such as
// selection -5 in a list of four cards.
void put(PickerKeys& keys, const State& s) {
    keys.query = s.query;
    keys.selected = s.selected;
    keys.allSelected = s.allSelected;
    keys.browsing = s.browsing;
}

// One key press as handle() takes it, with the pasteboard's text.
struct Key {
    KeyPress press;
    // Null means the pasteboard holds no text, which differs from an empty string; a paste leaves
    // the query alone in both cases.
    std::optional<std::string> clipboard;
};

// A key that types text and has no meaning of its own (the S key).
constexpr int kOtherKey = 1;
// A function key: no characters.
constexpr int kF5 = 96;

// Sets the key code alone. Characters and modifiers stay as KeyPress initialises them, and the
// helpers below add what they need.
Key key(int code) {
    Key k;
    k.press.keyCode = code;
    return k;
}
// Gives each text the same key code, so what the picker does with it must come from the
// characters: "3" can pick a card while "a" is typed.
Key type(std::string characters) {
    Key k = key(kOtherKey);
    k.press.characters = std::move(characters);
    return k;
}
// Adds the bit with OR instead of assigning it, so the helpers can be nested: ctrl(cmd(kA))
// carries both Control and Command.
Key with(Key k, std::uint64_t modifier) {
    k.press.modifierFlags |= modifier;
    return k;
}
// The optional arguments default to null. Command-A has the same effect with and without its
// character, so the shortcut is recognised by key code; Command with the character "3" is left
// unhandled although a plain "3" could pick a card.
Key cmd(int code, std::optional<std::string> characters = {}, std::optional<std::string> clipboard = {}) {
    Key k = with(key(code), modifier::kCommand);
    k.press.characters = std::move(characters);
    k.clipboard = std::move(clipboard);
    return k;
}
Key ctrl(Key k) { return with(std::move(k), modifier::kControl); }
Key opt(Key k) { return with(std::move(k), modifier::kOption); }
Key shifted(Key k) { return with(std::move(k), modifier::kShift); }

// Changes `keys` in place and returns the outcome, so a test has to read the state after this
// call, not before it.
Outcome press(PickerKeys& keys, const Key& k) { return keys.handle(k.press, k.clipboard); }

TEST(PickerKeys, StartsEmptyAndKeepsItsConstants) {
    const PickerKeys keys = standardKeys();
    EXPECT_EQ(stateOf(keys), State{});
    EXPECT_EQ(keys.labels().size(), 7u);
    // The outer parentheses keep the commas within the braces from being taken as separators
    // between macro arguments.
    EXPECT_EQ(keys.searchOnly(), (std::set<int>{3, 4, 5}));
    EXPECT_EQ(keys.searchOnlyLimit(), 4u);
    EXPECT_EQ(keys.browseTile(), 6);
    EXPECT_EQ(keys.browseLimit(), 12u);
}

// Each row sets a state, presses one key and checks both the outcome and the state left behind.
// Rows that begin with a selected query also show that the next key ends the select-all, whether
// or not that key uses it.
TEST(PickerKeys, KeyTable) {
    using namespace keycode;
    struct Row {
        const char* what;
        // Fields left out take State's defaults, so {"ma", 2} begins with no select-all and no
        // browsing.
        State start;
        Key key;
        // A pick carries the index of a label, while `selected` is a position among the visible
        // cards. With an empty query the cards are 0, 1, 2, 6, so Return at position 3 gives
        // pick(6); with "ma" they are 0, 3, 5, so position 2 gives pick(5).
        Outcome outcome;
        // Omitted fields are checked too: an end state of {"ma", 2} requires that select-all and
        // browsing are both off.
        State end;
    };
    // `pick` and `copy` hold pointers to the factory functions. Deducing them with auto works
    // while each name has a single overload; a second one would make these lines ambiguous.
    const auto pick = Outcome::pick;
    // Copy and cut carry the query only while it is selected. Cut then empties it and resets the
    // selection, while copy keeps both.
    const auto copy = Outcome::copy;
    // Handled means the key is used up, even where nothing changes: Return without a match, or "5"
    // when four cards are visible, which is not typed into the query either.
    const Outcome handled = Outcome::handled();
    // Unhandled does not mean the state is untouched: F5 on a selected "ma" is passed on, yet it
    // still ends the select-all.
    const Outcome unhandled = Outcome::unhandled();
    const Outcome close = Outcome::close();
    // Movement wraps by the number of visible cards, here four, from whatever value `selected`
    // has. Down from 10 gives 11, which lands on 3; up from -5 gives -6, which lands on 2. The
    // largest and smallest int are included because adding or subtracting one in plain int would
    // overflow. A digit n on an empty query picks position n - 1, so "4" gives position 3 and
    // label 6, while "0" is typed. Option-Delete drops trailing spaces and then one word, keeping
    // the space before it: "open my app  " becomes "open my ".
    const std::vector<Row> rows{
        // Command keys.
        {"Command-A selects a query", {"ma", 2}, cmd(kA, "a"), handled, {"ma", 2, true}},
        {"Command-A on an empty query selects nothing", {"", 1}, cmd(kA, "a"), handled, {"", 1}},
        {"Command-X cuts a selected query", {"ma", 2, true}, cmd(kX, "x"), copy("ma"), {"", 0}},
        {"Command-X without select-all", {"ma", 2}, cmd(kX, "x"), handled, {"ma", 2}},
        {"Command-C copies a selected query and keeps it", {"ma", 2, true}, cmd(kC, "c"), copy("ma"), {"ma", 2}},
        {"Command-C without select-all", {"ma", 2}, cmd(kC, "c"), handled, {"ma", 2}},
        {"Command-V appends the paste", {"a", 2}, cmd(kV, "v", "foo"), handled, {"afoo", 0}},
        {"Command-V replaces a selected query", {"old", 2, true}, cmd(kV, "v", "new"), handled, {"new", 0}},
        {"Command-V with no text on the pasteboard", {"a", 2}, cmd(kV, "v"), handled, {"a", 2}},
        {"Command-Delete clears the query", {"abc", 2, false, true}, cmd(kDelete), handled, {"", 0, false, true}},
        {"Command-Return is not ours", {"", 1, true}, cmd(kReturn), unhandled, {"", 1}},
        {"Command-digit is not ours", {"", 0}, cmd(kOtherKey, "3"), unhandled, {"", 0}},
        {"Command-Escape is not ours", {"ma", 0}, cmd(kEscape), unhandled, {"ma", 0}},
        {"Command-Control-A is still select-all", {"ma", 0}, ctrl(cmd(kA)), handled, {"ma", 0, true}},
        {"Shift with a letter types it", {"m", 0}, shifted(type("A")), handled, {"mA", 0}},

        // Escape.
        {"Escape clears a query, browsing stays", {"ma", 2, false, true}, key(kEscape), handled, {"", 0, false, true}},
        {"Option-Escape clears a query too", {"ma", 2}, opt(key(kEscape)), handled, {"", 0}},
        {"Escape leaves browsing", {"", 2, false, true}, key(kEscape), handled, {"", 0}},
        {"Escape with nothing to undo closes", {"", 2}, key(kEscape), close, {"", 2}},
        {"Control-Escape is Escape", {"", 0}, ctrl(key(kEscape)), close, {"", 0}},

        // Return and Enter pick the selected card.
        {"Return picks the selected card", {"", 1}, key(kReturn), pick(1), {"", 1}},
        {"keypad Enter picks the browse tile", {"", 3}, key(kKeypadEnter), pick(6), {"", 3}},
        {"Return picks among matches", {"ma", 2}, key(kReturn), pick(5), {"ma", 2}},
        {"Return with no match", {"zzz", 0}, key(kReturn), handled, {"zzz", 0}},
        {"Return with the selection past the end", {"", 7}, key(kReturn), handled, {"", 7}},
        {"Return with a negative selection", {"", -1}, key(kReturn), handled, {"", -1}},
        {"Control-Return picks like Return", {"", 2}, ctrl(key(kReturn)), pick(2), {"", 2}},

        // Tab and the arrows move and wrap around.
        {"Tab moves on", {"", 0}, key(kTab), handled, {"", 1}},
        {"Tab wraps to the first", {"", 3}, key(kTab), handled, {"", 0}},
        {"Shift-Tab wraps to the last", {"", 0}, shifted(key(kTab)), handled, {"", 3}},
        {"Shift-Tab moves back", {"", 2}, shifted(key(kTab)), handled, {"", 1}},
        {"Tab with nothing visible", {"zzz", 2}, key(kTab), handled, {"zzz", 2}},
        {"up wraps to the last", {"", 0}, key(kUpArrow), handled, {"", 3}},
        {"left moves back", {"", 2}, key(kLeftArrow), handled, {"", 1}},
        {"down wraps to the first", {"", 3}, key(kDownArrow), handled, {"", 0}},
        {"right moves on", {"", 0}, key(kRightArrow), handled, {"", 1}},
        {"Control-down moves like down", {"", 0}, ctrl(key(kDownArrow)), handled, {"", 1}},
        {"Shift does not change an arrow", {"", 0}, shifted(key(kDownArrow)), handled, {"", 1}},
        {"arrows with nothing visible", {"zzz", 2}, key(kUpArrow), handled, {"zzz", 2}},
        {"down from a selection past the end lands inside", {"", 10}, key(kDownArrow), handled, {"", 3}},
        {"up from a negative selection lands inside", {"", -5}, key(kUpArrow), handled, {"", 2}},
        {"Tab from the largest selection lands inside", {"", 2147483647}, key(kTab), handled, {"", 0}},
        {"Shift-Tab from the smallest selection lands inside",
         {"", -2147483647 - 1},
         shifted(key(kTab)),
         handled,
         {"", 3}},
        {"browsing moves among the applications", {"", 2, false, true}, key(kDownArrow), handled, {"", 0, false, true}},

        // Delete.
        {"Delete removes the last character", {"maps", 2}, key(kDelete), handled, {"map", 0}},
        {"Delete removes an accented letter whole", {"cafe\u0301", 1}, key(kDelete), handled, {"caf", 0}},
        {"Delete removes a family emoji whole", {"a👨‍👩‍👧", 1}, key(kDelete), handled, {"a", 0}},
        {"Delete clears a selected query", {"mail", 2, true}, key(kDelete), handled, {"", 0}},
        {"Delete on an empty query does nothing", {"", 2}, key(kDelete), handled, {"", 2}},
        {"Control-Delete is Delete", {"ab", 1}, ctrl(key(kDelete)), handled, {"a", 0}},
        {"Option-Delete removes the last word and its spaces",
         {"open my app  ", 2},
         opt(key(kDelete)),
         handled,
         {"open my ", 0}},
        {"Option-Delete on a selected query removes only the last word",
         {"open my app", 2, true},
         opt(key(kDelete)),
         handled,
         {"open my ", 0}},
        {"Option-Delete of a single word", {"mail", 1}, opt(key(kDelete)), handled, {"", 0}},
        {"Option-Delete of spaces only", {"   ", 1}, opt(key(kDelete)), handled, {"", 0}},
        {"Option-Delete on an empty query resets the selection", {"", 2}, opt(key(kDelete)), handled, {"", 0}},
        {"Option-Delete takes accented letters whole", {"un cafe\u0301", 1}, opt(key(kDelete)), handled, {"un ", 0}},

        // Keys that type nothing are not ours.
        {"a function key", {"ma", 1}, key(kF5), unhandled, {"ma", 1}},
        {"empty characters", {"ma", 1}, type(""), unhandled, {"ma", 1}},
        {"an unhandled key ends a select-all", {"ma", 1, true}, key(kF5), unhandled, {"ma", 1}},
        {"Control with a letter", {"ma", 1}, ctrl(type("a")), unhandled, {"ma", 1}},
        {"Control with a digit", {"", 0}, ctrl(type("1")), unhandled, {"", 0}},
        {"a control character", {"ma", 1}, type("\x1b"), unhandled, {"ma", 1}},
        {"the delete character", {"ma", 1}, type("\x7f"), unhandled, {"ma", 1}},
        {"a function key's private code", {"ma", 1}, type("\uF704"), unhandled, {"ma", 1}},
        {"the last private function code", {"ma", 1}, type("\uF8FF"), unhandled, {"ma", 1}},
        {"ill-formed UTF-8", {"ma", 1}, type("\xff"), unhandled, {"ma", 1}},

        // Digits pick with an empty query.
        {"3 picks the third card", {"", 0}, type("3"), pick(2), {"", 0}},
        {"4 picks the browse tile", {"", 0}, type("4"), pick(6), {"", 0}},
        {"5 with four cards picks nothing", {"", 1}, type("5"), handled, {"", 1}},
        {"2 while browsing picks the second application",
         {"", 0, false, true},
         type("2"),
         pick(4),
         {"", 0, false, true}},
        {"0 is typed", {"", 1}, type("0"), handled, {"0", 0}},
        {"digits are typed into a query", {"ma", 1}, type("3"), handled, {"ma3", 0}},
        {"a signed digit reads as a number", {"", 0}, type("+1"), pick(0), {"", 0}},

        // Typing.
        {"a letter is appended", {"m", 2}, type("a"), handled, {"ma", 0}},
        {"a letter replaces a selected query", {"mail", 2, true}, type("x"), handled, {"x", 0}},
        {"Option with a letter still types", {"m", 0}, opt(type("å")), handled, {"må", 0}},
        {"Shift with a letter types", {"m", 0}, shifted(type("A")), handled, {"mA", 0}},
        {"typing starts a search while browsing", {"", 1, false, true}, type("m"), handled, {"m", 0, false, true}},
        {"a combining accent joins the letter before", {"cafe", 1}, type("\u0301"), handled, {"cafe\u0301", 0}},
        {"an emoji", {"", 1}, type("👍🏽"), handled, {"👍🏽", 0}},
    };
    for (const auto& row : rows) {
        // A new picker for each row keeps the state of one row from reaching the next.
        PickerKeys keys = standardKeys();
        put(keys, row.start);
        // The press has to come before the state is read on the next line. The row's description
        // is added to the message because the loop gives no other hint of which row failed.
        EXPECT_EQ(press(keys, row.key), row.outcome) << row.what;
        // Needed beside the outcome, since different results can share one: on an empty query both
        // Delete and Option-Delete are handled, but the first keeps selection 2 and the second
        // resets it to 0.
        EXPECT_EQ(stateOf(keys), row.end) << row.what;
    }
}

// Checks over several presses that select-all lasts for one key, whichever key that is, using the
// same picker throughout.
TEST(PickerKeys, SelectAllEndsWithTheNextKey) {
    using namespace keycode;
    PickerKeys keys = standardKeys();
    keys.query = "mail";
    EXPECT_EQ(press(keys, cmd(kA)), Outcome::handled());
    EXPECT_EQ(press(keys, cmd(kC)), Outcome::copy("mail"));
    // Had the select-all survived the copy, this would return copy("mail") and empty the query.
    EXPECT_EQ(press(keys, cmd(kX)), Outcome::handled()) << "Command-C ended the select-all";
    EXPECT_EQ(keys.query, "mail");

    // The copy above ended the first select-all, so a new one is needed before trying an arrow
    // key.
    EXPECT_EQ(press(keys, cmd(kA)), Outcome::handled());
    EXPECT_EQ(press(keys, key(kDownArrow)), Outcome::handled());
    // With the select-all ended by the arrow, the letter is appended and gives "mails"; a query
    // still selected would be replaced by "s".
    EXPECT_EQ(press(keys, type("s")), Outcome::handled());
    EXPECT_EQ(keys.query, "mails") << "moving the selection ended the select-all";
}

// Each Escape undoes one layer: first the query, then browsing, and it closes when neither is
// left.
TEST(PickerKeys, EscapeStepsBackOutOfBrowsing) {
    PickerKeys keys = standardKeys();
    keys.startBrowsing();
    // Set after startBrowsing(), which empties the query; in the other order there would be no
    // query for the first Escape to clear.
    keys.query = "ma";
    EXPECT_EQ(press(keys, key(keycode::kEscape)), Outcome::handled());
    EXPECT_EQ(stateOf(keys), (State{"", 0, false, true}));
    EXPECT_EQ(press(keys, key(keycode::kEscape)), Outcome::handled());
    EXPECT_EQ(stateOf(keys), (State{"", 0, false, false}));
    EXPECT_EQ(press(keys, key(keycode::kEscape)), Outcome::close());
}

// startBrowsing() drops the query and the selection, as both refer to the list shown before.
// select() stores its argument as it is.
TEST(PickerKeys, StartBrowsingAndSelect) {
    PickerKeys keys = standardKeys();
    keys.query = "ma";
    keys.selected = 2;
    keys.startBrowsing();
    EXPECT_EQ(stateOf(keys), (State{"", 0, false, true}));
    // An out-of-range selection is dealt with when a key arrives: Return on such a position picks
    // nothing, and the arrows wrap it back into the list.
    keys.select(-3);
    EXPECT_EQ(keys.selected, -3) << "no bounds check";
}

TEST(PickerKeys, VisibleByQueryBrowsingAndEmpty) {
    // Windows 0-2, applications 3-17 (15 of them), the browse tile 18.
    std::vector<std::string> labels{"Mail Inbox", "Safari Mail archive", "Terminal "};
    const std::vector<std::string> apps{"Maps",    "Email Tool", "Mail",      "Gmail",   "Mailspring",
                                        "Mailbox", "Music",      "Notes",     "Numbers", "Pages",
                                        "Photos",  "Preview",    "Reminders", "Stocks",  "Weather"};
    std::set<int> searchOnly;
    for (const auto& a : apps) {
        // The size before the push is the index the label is about to get: three windows come
        // first, so Maps gets 3 and Weather gets 17.
        searchOnly.insert(static_cast<int>(labels.size()));
        labels.push_back(a);
    }
    // Lands on index 18, after 3 windows and 15 applications. The 18 passed to the constructor
    // below must change if a label is added or removed.
    labels.push_back("Open an app…");
    const PickerKeys base(labels, searchOnly, 4, 18, 12);

    struct Case {
        const char* what;
        std::string query;
        bool browsing;
        std::vector<int> visible;
    };
    // For "mail", windows 0 and 1 come first in their own order. Among the applications, Mail,
    // Mailspring and Mailbox (5, 7, 8) start with the query; Email Tool and Gmail (4, 6) merely
    // contain it. The limit of four leaves room for 4 and drops 6. The limit counts applications,
    // not windows, so six cards are visible.
    const std::vector<Case> cases{
        {"empty: windows, then the tile", "", false, {0, 1, 2, 18}},
        {"browsing: the first twelve applications", "", true, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
        {"query: windows, then four applications, those starting with it first", "mail", false, {0, 1, 5, 7, 8, 4}},
        {"any case", "MAIL", false, {0, 1, 5, 7, 8, 4}},
        {"the query searches while browsing too", "mail", true, {0, 1, 5, 7, 8, 4}},
        {"fewer applications than the limit", "er", false, {2, 11, 15, 17}},
        {"the tile never matches", "open an", false, {}},
        {"no match", "xyz", false, {}},
        {"a window whose title is empty matches by name", "terminal", false, {2}},
        {"the space between name and title", "mail in", false, {0}},
    };
    for (const auto& c : cases) {
        // Working on a copy leaves `base` unchanged for the next case.
        PickerKeys keys = base;
        keys.query = c.query;
        keys.browsing = c.browsing;
        // Vectors compare in order, so this checks the ranking as well as the set of matches.
        EXPECT_EQ(keys.visible(), c.visible) << c.what;
    }
}

TEST(PickerKeys, VisibleWithoutTileOrItems) {
    const PickerKeys empty({}, {}, 4, std::nullopt, 12);
    EXPECT_TRUE(empty.visible().empty());

    PickerKeys windowsOnly({"A", "B"}, {}, 4, std::nullopt, 12);
    EXPECT_EQ(windowsOnly.visible(), (std::vector<int>{0, 1}));
    windowsOnly.browsing = true;
    EXPECT_TRUE(windowsOnly.visible().empty()) << "browsing lists applications only";

    // A tile index that names no item is no tile: `visible` only hands out
    // indexes of items.
    const PickerKeys strayTile({"A"}, {}, 4, 5, 12);
    // The index 5 names nothing in a list of one label, so the picker reports no tile at all.
    EXPECT_EQ(strayTile.browseTile(), std::nullopt);
    EXPECT_EQ(strayTile.visible(), (std::vector<int>{0}));

    // Both labels match "ma", so an empty result can come only from the search limit of 0.
    const PickerKeys noLimit({"Mail", "Maps"}, {0, 1}, 0, std::nullopt, 0);
    PickerKeys searching = noLimit;
    searching.query = "ma";
    EXPECT_TRUE(searching.visible().empty()) << "a limit of 0 lists no application";
}

// With no cards there is nothing to wrap around, and a remainder by a count of zero would be
// undefined, so movement needs its own answer for an empty list.
TEST(PickerKeys, MovementOnAnEmptyListIsHandledWithoutEffect) {
    using namespace keycode;
    PickerKeys keys({}, {}, 4, std::nullopt, 12);
    // The keys go to one picker in turn. The state check inside the loop ensures that each key
    // starts from the initial state.
    for (int code : {kTab, kLeftArrow, kRightArrow, kUpArrow, kDownArrow, kReturn, kKeypadEnter}) {
        EXPECT_EQ(press(keys, key(code)), Outcome::handled()) << code;
        EXPECT_EQ(stateOf(keys), State{}) << code;
    }
    EXPECT_EQ(press(keys, type("1")), Outcome::handled());
    // Also shows that the "1" above was not typed: with text in the query, Escape would clear it
    // instead of closing.
    EXPECT_EQ(press(keys, key(kEscape)), Outcome::close());
}

TEST(PickerKeys, PasteTakesTheFirstLineTrimmedAndCutsAtOneHundredCharacters) {
    // Counts copies, not bytes: a repeated accented letter adds three bytes each time but one
    // character.
    auto repeat = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    // Three emoji joined by two zero-width joiners: five code points that count as one character.
    const std::string family = "👨‍👩‍👧";
    // A plain e followed by a combining accent: two code points, one character.
    const std::string accented = "e\u0301";
    struct Case {
        const char* what;
        State start;
        std::optional<std::string> clipboard;
        // Only the query is given per case; the loop derives the expected selection from whether
        // the query changed.
        std::string query;
    };
    // Leading line breaks are skipped, the first line is taken and its ends are trimmed. "  \nfoo"
    // therefore pastes nothing: its first line is all spaces and foo is not reached. The limit of
    // 100 applies to the joined text: 60 typed and 60 pasted characters keep 40 of the paste.
    // Counting must follow the joining, since an accent pasted after "e" merges with it and leaves
    // room for 99 more characters.
    const std::vector<Case> cases{
        {"spaces and later lines go", {}, "  foo bar  \nbaz", "foo bar"},
        {"appended to the query", {"x"}, "foo", "xfoo"},
        {"replaces a selected query", {"old", 0, true}, "new", "new"},
        {"leading empty lines go", {}, "\r\n\n\u2029abc", "abc"},
        {"tabs and other spaces are trimmed", {}, "\t\u00A0foo\u3000", "foo"},
        {"only spaces: nothing", {"q"}, "   ", "q"},
        {"only newlines: nothing", {"q"}, "\n\r\n\u2028", "q"},
        {"a line of spaces before text: nothing", {"q"}, "  \nfoo", "q"},
        {"no text: nothing", {"q"}, std::nullopt, "q"},
        {"empty text: nothing", {"q"}, "", "q"},
        {"a long paste keeps the first 100", {}, repeat("a", 150), repeat("a", 100)},
        {"the cut counts the query too", {repeat("q", 60)}, repeat("a", 60), repeat("q", 60) + repeat("a", 40)},
        {"the cut applies to a long typed query", {repeat("q", 120)}, "z", repeat("q", 100)},
        {"accented letters count once and are never split",
         {repeat("a", 98)},
         repeat(accented, 3),
         repeat("a", 98) + repeat(accented, 2)},
        {"emoji count once and are never split", {}, repeat(family, 101), repeat(family, 100)},
        {"flags count once each", {}, repeat("🇫🇷", 101), repeat("🇫🇷", 100)},
        {"an accent joining the query's last letter counts once",
         {"e"},
         "\u0301" + repeat("x", 100),
         accented + repeat("x", 99)},
    };
    for (const auto& c : cases) {
        PickerKeys keys = standardKeys();
        put(keys, c.start);
        // Set after put(), which would overwrite it, and not zero, so that a reset to the first
        // card can be seen.
        keys.selected = 3;
        EXPECT_EQ(press(keys, cmd(keycode::kV, "v", c.clipboard)), Outcome::handled()) << c.what;
        EXPECT_EQ(keys.query, c.query) << c.what;
        // The bound is 100 unless the query was longer before the paste. For the query of 120
        // characters it is therefore 120, and the exact comparison above is what requires the cut
        // to 100.
        EXPECT_LE(text::characterCount(keys.query), std::max<std::size_t>(100, text::characterCount(c.start.query)))
            << c.what;
        // The selection returns to the first card when the list may have changed, and stays where
        // it was when the paste added nothing.
        EXPECT_EQ(keys.selected, keys.query == c.start.query ? 3 : 0) << c.what;
        EXPECT_FALSE(keys.allSelected) << c.what;
    }
}

// The cut at 100 characters belongs to pasting; letters typed one at a time go past it.
TEST(PickerKeys, TypingHasNoLimit) {
    PickerKeys keys = standardKeys();
    for (int i = 0; i < 150; ++i) press(keys, type("a"));
    EXPECT_EQ(keys.query, std::string(150, 'a'));
}

// Typing and moving in the copy must not reach the picker it was made from, so the two may not
// share their query or selection.
TEST(PickerKeys, CopiesAreIndependent) {
    PickerKeys a = standardKeys();
    PickerKeys b = a;
    press(b, type("m"));
    press(b, key(keycode::kDownArrow));
    EXPECT_EQ(stateOf(a), State{});
    EXPECT_EQ(a.visible(), (std::vector<int>{0, 1, 2, 6}));
    // The query "m" matches Mail Inbox, Maps, Music and Mail, and the tile is left out of a
    // search.
    EXPECT_EQ(b.visible(), (std::vector<int>{0, 3, 4, 5}));
}

TEST(PickerKeys, OutcomesCompareCaseAndValue) {
    EXPECT_EQ(Outcome::pick(2), Outcome::pick(2));
    EXPECT_NE(Outcome::pick(2), Outcome::pick(3));
    EXPECT_EQ(Outcome::copy("a"), Outcome::copy("a"));
    EXPECT_NE(Outcome::copy("a"), Outcome::copy("b"));
    EXPECT_NE(Outcome::handled(), Outcome::unhandled());
    // A pick of index 0 must stay distinct from an outcome that carries no index.
    EXPECT_NE(Outcome::pick(0), Outcome::handled());
    EXPECT_EQ(Outcome::close(), Outcome::close());
}

} // namespace
} // namespace halvorin
