// Reading command URLs: the strict URI grammar, safe percent decoding, and
// the command and argument of "halvorin:" URLs.
#include "core/CommandUrl.h"
#include "core/Uri.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace halvorin {

void PrintTo(const CommandUrl& c, std::ostream* os) { *os << "{" << c.command << " | " << c.argument << "}"; }

namespace {

std::optional<CommandUrl> cmd(std::string command, std::string argument = {}) {
    return CommandUrl{std::move(command), std::move(argument)};
}

TEST(CommandUrlTest, CommandIsTheDecodedHostAndArgumentTheJoinedSegments) {
    struct Case {
        std::string url;
        std::optional<CommandUrl> expected;
    };
    const Case cases[] = {
        {"halvorin://layout/Coding", cmd("layout", "Coding")},
        {"halvorin://layout/Work/Left", cmd("layout", "Work/Left")},
        {"halvorin://layout/Work%2FLeft", cmd("layout", "Work/Left")},
        {"halvorin://save-layout/My%20Layout", cmd("save-layout", "My Layout")},
        {"halvorin://layout/Caf%C3%A9", cmd("layout", "Café")},
        {"halvorin://leftHalf", cmd("leftHalf")},
        {"halvorin://undo/", cmd("undo")},
        {"halvorin://layout//Work//Left/", cmd("layout", "Work/Left")},
        {"halvorin://picker/topHalf?x=1#frag", cmd("picker", "topHalf")},
        {"halvorin://set%2Dtings", cmd("set-tings")},
        // Case is kept: matching is the caller's, and exact.
        {"halvorin://Layout/CODING", cmd("Layout", "CODING")},
        // Authority parts around the host.
        {"halvorin://me@undo:80/", cmd("undo")},
        {"halvorin://undo:/", cmd("undo")},
        // No host, or an empty one: the empty command.
        {"halvorin:/layout/Coding", cmd("", "layout/Coding")},
        {"halvorin:", cmd("")},
        {"halvorin:///Coding", cmd("", "Coding")},
        {"halvorin://[::1]/x", cmd("[::1]", "x")},
        // Other schemes, compared exactly.
        {"Halvorin://undo", std::nullopt},
        {"HALVORIN://undo", std::nullopt},
        {"halvorinx://undo", std::nullopt},
        {"https://undo", std::nullopt},
        {"//undo", std::nullopt},
        {"undo", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseCommandUrl(c.url), c.expected) << c.url;
}

TEST(CommandUrlTest, MalformedOrUnsafeUrlsAreRejected) {
    const std::string cases[] = {
        "halvorin://layout/%zz",          // not hexadecimal
        "halvorin://layout/%4",           // truncated escape
        "halvorin://layout/abc%",         // lone percent
        "halvorin://%zzlayout/x",         // bad escape in the host
        "halvorin://layout/a%00b",        // decoded NUL
        "halvorin://lay%00out",           // NUL in the command
        "halvorin://layout/%0A",          // line feed
        "halvorin://layout/%1B%5B2J",     // terminal escape
        "halvorin://layout/%7F",          // DEL
        "halvorin://layout/%C2%85",       // C1 next line
        "halvorin://layout/%FF",          // not UTF-8
        "halvorin://layout/%C3",          // truncated UTF-8
        "halvorin://layout/%C0%AF",       // overlong "/"
        "halvorin://layout/%ED%A0%80",    // a surrogate
        "halvorin://layout/%F4%90%80%80", // past U+10FFFF
        "halvorin://layout/My Layout",    // a space must be encoded
        "halvorin://layout/Café",         // so must non-ASCII text
        "halvorin://lay out/",            // in the host too
        "halvorin://layout/a\nb",         // raw control characters
        std::string("halvorin://layout/a\0b", 21),
        "halvorin://layout/a\"b", // outside the grammar
        "halvorin://layout/<x>",
        "halvorin://layout/a\\b",
        "halvorin://a@b@undo/", // two user parts
        "halvorin://undo:8x/",  // port not numeric
        "halvorin://[::1/x",    // unclosed IP literal
        "halvorin://[not-ip]/x",
        "halvorin://[1:2:3:4:5:6:7:8:9]/", // too many groups
        "halvorin://[1::2::3]/",           // two gaps
        "halvorin://[::1]x/",              // junk after the literal
        "halvorin://undo/#a#b",            // "#" inside the fragment
        "halvorin://undo/?a%g0",           // bad escape in the query
        "1halvorin://undo",                // scheme must start with a letter
        "hal_vorin://undo",
        ":undo",
    };
    for (const auto& url : cases) EXPECT_EQ(parseCommandUrl(url), std::nullopt) << url;
}

TEST(CommandUrlTest, LengthIsCappedBeforeAnythingIsRead) {
    const std::string head = "halvorin://save-layout/";
    std::string atLimit = head + std::string(uri::kMaxLength - head.size(), 'a');
    ASSERT_EQ(atLimit.size(), uri::kMaxLength);
    auto parsed = parseCommandUrl(atLimit);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->argument.size(), uri::kMaxLength - head.size());
    EXPECT_EQ(parseCommandUrl(atLimit + "a"), std::nullopt);
    EXPECT_EQ(parseCommandUrl(std::string(1 << 20, '/')), std::nullopt);
}

TEST(UriTest, ComponentsAreReadAsWritten) {
    auto u = uri::parse("HalVorin+x-1.2://us%20er:pw@Ho.st-1:8080/a/%41b/?q=1/2?#frag/?");
    ASSERT_TRUE(u);
    EXPECT_EQ(u->scheme, "HalVorin+x-1.2");
    EXPECT_EQ(u->userinfo, "us%20er:pw");
    EXPECT_EQ(u->host, "Ho.st-1");
    EXPECT_EQ(u->port, "8080");
    EXPECT_EQ(u->path, "/a/%41b/");
    EXPECT_EQ(u->query, "q=1/2?");
    EXPECT_EQ(u->fragment, "frag/?");

    auto rootless = uri::parse("mailto:someone@example.org");
    ASSERT_TRUE(rootless);
    EXPECT_FALSE(rootless->host);
    EXPECT_EQ(rootless->path, "someone@example.org");

    auto empty = uri::parse("x://");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->host, "");
    EXPECT_EQ(empty->path, "");
    EXPECT_FALSE(empty->query);
}

TEST(UriTest, IpLiteralsFollowTheGrammar) {
    struct Case {
        const char* host;
        bool valid;
    };
    const Case cases[] = {
        {"[::]", true},
        {"[::1]", true},
        {"[1:2:3:4:5:6:7:8]", true},
        {"[1:2:3:4:5:6:7::]", true},
        {"[fe80::1:2]", true},
        {"[::ffff:192.0.2.1]", true},
        {"[1:2:3:4:5:6:192.0.2.1]", true},
        {"[v1.x:y]", true},
        {"[1:2:3:4:5:6:7]", false},
        {"[1:2:3:4:5:6:7:8:9]", false},
        {"[12345::]", false},
        {"[::g]", false},
        {"[:1]", false},
        {"[1:]", false},
        {"[::1.2.3]", false},
        {"[::256.0.0.1]", false},
        {"[::01.2.3.4]", false},
        {"[1:2:3:4:5:6:7:1.2.3.4]", false},
        {"[1.2.3.4::]", false},
        {"[v.x]", false},
        {"[vz.x]", false},
        {"[v1.]", false},
        {"[]", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(uri::parse(std::string("x://") + c.host + "/").has_value(), c.valid) << c.host;
}

TEST(UriTest, DecodeTextKeepsOnlySafeText) {
    EXPECT_EQ(uri::decodeText("a%20b%2f%2F"), "a b//");
    EXPECT_EQ(uri::decodeText(""), "");
    EXPECT_EQ(uri::decodeText("%E2%8C%83"), "⌃");
    EXPECT_EQ(uri::decodeText("%F0%9F%98%80"), "😀");
    for (const char* bad : {"%", "%2", "%g0", "%00", "%09", "%7f", "%c2%9f", "%80", "%e2%8c", "%f8%88%80%80%80"})
        EXPECT_EQ(uri::decodeText(bad), std::nullopt) << bad;
}

} // namespace
} // namespace halvorin
