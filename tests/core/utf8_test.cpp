// The one UTF-8 reader: what is well-formed, what is safe text, and the
// scalar each sequence gives.
#include "core/Utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace halvorin::utf8 {
namespace {

// Safe text is a subset of valid text: no row is safe without being valid, but control characters
// are valid and not safe.
TEST(Utf8, WellFormedAndSafeText) {
    struct Case {
        const char* what;
        std::string bytes;
        bool valid;
        bool safe;
    };
    // The control check has to look at scalars and not bytes: the euro sign is E2 82 AC, and its
    // byte 82 lies in the C1 range, yet the text is safe. The NUL row gives its length because a
    // plain literal would end at the NUL and test only "a".
    const Case cases[] = {
        {"empty", "", true, true},
        {"ASCII", "leftHalf", true, true},
        {"two, three and four bytes", "\u00E9\u20AC\U0001F44D", true, true},
        {"the last scalar", "\U0010FFFF", true, true},
        {"NUL", std::string("a\0b", 3), true, false},
        {"C0 (escape)", "a\x1b[2Jb", true, false},
        {"DEL", "a\x7f", true, false},
        {"C1 (CSI)", "a\u009bb", true, false},
        {"just past C1", "\u00A0", true, true},
        {"stray continuation byte", "\x80", false, false},
        {"lead byte cut short", "\xc3", false, false},
        {"three-byte sequence cut short", "\xe2\x82", false, false},
        {"overlong slash (2 bytes)", "\xc0\xaf", false, false},
        {"overlong (3 bytes)", "\xe0\x80\xaf", false, false},
        {"overlong (4 bytes)", "\xf0\x80\x80\xaf", false, false},
        {"surrogate", "\xed\xa0\x80", false, false},
        {"past U+10FFFF", "\xf4\x90\x80\x80", false, false},
        {"F5 lead byte", "\xf5\x80\x80\x80", false, false},
        {"continuation replaced by ASCII", "\xc3\x41", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isValid(c.bytes), c.valid) << c.what;
        EXPECT_EQ(isSafeText(c.bytes), c.safe) << c.what;
    }
}

TEST(Utf8, DecodeGivesTheScalarAndMovesPastItOnlyWhenWellFormed) {
    const std::string text = "a\u00E9\U0001F44D";
    // The position is a byte offset, so it moves by the length of each sequence: 0, 1, 3, 7.
    std::size_t i = 0;
    EXPECT_EQ(decode(text, i), U'a');
    EXPECT_EQ(i, 1u);
    EXPECT_EQ(decode(text, i), U'\u00E9');
    EXPECT_EQ(i, 3u);
    EXPECT_EQ(decode(text, i), U'\U0001F44D');
    EXPECT_EQ(i, 7u);
    EXPECT_EQ(decode(text, i), std::nullopt) << "at the end";
    EXPECT_EQ(i, 7u);

    // The lead byte asks for three bytes, but the third is the letter x. As nullopt also marks the
    // end of the text, a caller tells the two apart by the position, and must step past bad bytes
    // itself or it would loop for ever.
    const std::string broken = "\xe2\x82x";
    std::size_t j = 0;
    EXPECT_EQ(decode(broken, j), std::nullopt);
    EXPECT_EQ(j, 0u) << "an ill-formed sequence leaves the position";
}

} // namespace
} // namespace halvorin::utf8
