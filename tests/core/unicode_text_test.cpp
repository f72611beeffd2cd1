// Text rules as a user sees them: case-insensitive search across scripts, user-perceived characters, lines and spaces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/UnicodeText.h"
#include "core/Utf8.h"

namespace halvorin::text {
namespace {

// Each row is one call of containsIgnoringCase, and its first field names the row when it fails.
// Rows that must not match matter as much as those that must: a search that folds too much, or
// that matches inside a character, fails on them.
TEST(UnicodeText, SearchIgnoresCaseAndFormButNotLettersOrAccents) {
    struct Case {
        const char* what;
        std::string haystack, needle;
        bool found;
    };
    // Folding may change the length of the text: ß has to equal ss in both directions, and U+FB01
    // has to equal f followed by i. Composed and decomposed accents have to meet as well. On top
    // of that a hit must begin and end between characters: in the flags row the scalars of 🇷 and 🇩
    // stand side by side, yet they belong to two different flags, so the pair is not found.
    const std::vector<Case> cases{
        {"label of a window", "Mail Inbox", "mail in", true},
        {"upper-case query", "Mail Inbox", "MAIL IN", true},
        {"longer than the text", "abc", "abcd", false},
        {"empty query is found anywhere", "abc", "", true},
        {"sharp s against double s", "Straße", "STRASSE", true},
        {"double s against sharp s", "STRASSE", "straße", true},
        {"ligature against its letters", "\uFB01le", "FILE", true},
        {"final sigma against sigma", "ΟΔΟΣ", "οδος", true},
        {"Cyrillic", "Привет Мир", "МИР", true},
        {"accented capital", "Ärger", "ärg", true},
        {"accents are letters", "Ärger", "arg", false},
        {"Japanese, no case", "東京タワー", "タワ", true},
        {"decomposed query finds composed text", "Café", "cafe\u0301", true},
        {"composed query finds decomposed text", "Cafe\u0301", "CAFÉ", true},
        {"a base letter is not its accented form", "cafe\u0301", "cafe", false},
        {"nor when both are decomposed", "cafe\u0301 au lait", "cafe au", false},
        {"one person is not a family", "👨‍👩‍👧 photos", "👨", false},
        {"the family is found whole", "👨‍👩‍👧 photos", "👨‍👩‍👧", true},
        {"a skin tone belongs to its emoji", "👍🏽 ok", "👍", false},
        {"flags pair up from the start", "🇫🇷🇩🇪", "🇷🇩", false},
        {"a whole flag is found", "🇫🇷🇩🇪", "🇩🇪", true},
        {"carriage return and line feed are one character", "a\r\nb", "\r", false},
        {"a later match counts when an earlier one splits a character", "e\u0301 e", "e", true},
    };
    // The last row needs a search that goes on after a refused hit. The first e is followed by its
    // accent and does not count, while the e after the space does.
    for (const auto& c : cases) EXPECT_EQ(containsIgnoringCase(c.haystack, c.needle), c.found) << c.what;
}

// A prefix has to match in folded form and stop where a character of the folded text stops. The
// empty key is a prefix, and a key longer than the text is not.
TEST(UnicodeText, StartsWithEndsBetweenCharacters) {
    const SearchKey mail("Mailbox");
    EXPECT_TRUE(mail.startsWith(SearchKey("MAIL")));
    EXPECT_TRUE(mail.startsWith(SearchKey("")));
    EXPECT_FALSE(mail.startsWith(SearchKey("ail")));
    EXPECT_FALSE(mail.startsWith(SearchKey("Mailboxes")));
    // Folded, the text is "strasse", so this query ends between the two letters that came from one
    // ß. That is accepted, because boundaries are taken in the folded text and not in the
    // original.
    EXPECT_TRUE(SearchKey("Straße").startsWith(SearchKey("strass")));
    EXPECT_FALSE(SearchKey("e\u0301clair").startsWith(SearchKey("e"))) << "the accent belongs to the e";
    EXPECT_TRUE(SearchKey("éclair").startsWith(SearchKey("E\u0301C")));
}

// One expected list per row serves all five functions, so splitting, counting, dropping, and
// taking from either end have to agree on where characters end.
TEST(UnicodeText, UserPerceivedCharacters) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> characters;
    };
    // The Hangul row joins three jamo into one character but keeps the ready-made syllable after
    // them apart. In the last row \r\n is one character and the second \n another, which gives a
    // count of two.
    const std::vector<Case> cases{
        {"empty", "", {}},
        {"ASCII", "abc", {"a", "b", "c"}},
        {"combining accent", "ae\u0301", {"a", "e\u0301"}},
        {"two combining marks", "a\u0301\u0323b", {"a\u0301\u0323", "b"}},
        {"family emoji", "👨‍👩‍👧x", {"👨‍👩‍👧", "x"}},
        {"skin tone", "👍🏽!", {"👍🏽", "!"}},
        {"flags", "🇫🇷🇩🇪", {"🇫🇷", "🇩🇪"}},
        {"Hangul jamo", "\u1100\u1161\u11A8가", {"\u1100\u1161\u11A8", "가"}},
        {"carriage return with line feed", "\r\n\n", {"\r\n", "\n"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(characters(c.text), c.characters) << c.what;
        EXPECT_EQ(characterCount(c.text), c.characters.size()) << c.what;
        std::string withoutLast;
        // Writing the bound as i + 1 keeps the empty row out of the loop. With size() - 1 the
        // unsigned value would wrap round and the loop would read past the list.
        for (std::size_t i = 0; i + 1 < c.characters.size(); ++i) withoutLast += c.characters[i];
        EXPECT_EQ(dropLastCharacter(c.text), withoutLast) << c.what;
        EXPECT_EQ(lastCharacter(c.text), c.characters.empty() ? "" : c.characters.back()) << c.what;
        EXPECT_EQ(prefixCharacters(c.text, 1), c.characters.empty() ? "" : c.characters.front()) << c.what;
        // No row has 99 characters, so asking for more than there are must give the whole text
        // back.
        EXPECT_EQ(prefixCharacters(c.text, 99), c.text) << c.what;
    }
    EXPECT_EQ(prefixCharacters("abc", 0), "");
}

TEST(UnicodeText, FirstNonEmptyLineSplitsAtEveryLineBreak) {
    struct Case {
        std::string text, line;
    };
    // A break at the start gives an empty line, which is skipped. In "\r\nb" the answer is "b"
    // whether the pair counts as one break or two. Text without a non-empty line gives an empty
    // string.
    const std::vector<Case> cases{
        {"one line", "one line"},
        {"first\nsecond", "first"},
        {"\n\nthird", "third"},
        {"a\vb", "a"},
        {"a\fb", "a"},
        {"a\rb", "a"},
        {"\r\nb", "b"},
        {"a\u0085b", "a"},
        {"\u0085b", "b"},
        {"a\u2028b", "a"},
        {"\u2029b", "b"},
        {"  \nb", "  "}, // a line of spaces is not empty
        {"\n\r\n", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(firstNonEmptyLine(c.text), c.line) << c.text;
}

TEST(UnicodeText, TrimSpacesDropsSpaceCharactersAtBothEnds) {
    struct Case {
        std::string text, trimmed;
    };
    // Trimming goes by whole characters, not by scalars, and leaves spaces inside the text alone.
    const std::vector<Case> cases{
        {"  foo bar  ", "foo bar"},
        {"\tfoo\t", "foo"},
        {"\u00A0foo\u3000", "foo"}, // no-break and ideographic spaces
        {"   ", ""},
        {"", ""},
        {"a  b", "a  b"},
        {" \u0301x", " \u0301x"}, // a space carrying an accent is a character, not a space
    };
    for (const auto& c : cases) EXPECT_EQ(trimSpaces(c.text), c.trimmed) << c.text;
}

TEST(UnicodeText, Utf8ValidityAndScalars) {
    EXPECT_TRUE(utf8::isValid("é👍"));
    EXPECT_TRUE(utf8::isValid(""));
    EXPECT_FALSE(utf8::isValid("\xff"));
    EXPECT_FALSE(utf8::isValid("\xc3"));     // cut short
    EXPECT_FALSE(utf8::isValid("\xc0\xaf")); // overlong
    // The é takes two bytes and the emoji four, yet each gives one scalar.
    EXPECT_EQ(scalars("a\u00E9👍"), (std::vector<char32_t>{U'a', 0xE9, 0x1F44D}));
}

} // namespace
} // namespace halvorin::text
