// Window actions: stored names, titles drawn from them, complements that fill
// what their action leaves, and the strict name lookup.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/Geometry.h"
#include "core/Rect.h"
#include "core/WindowAction.h"

namespace halvorin {
namespace {

using enum WindowAction;

// The names settings files, shortcut names and URL commands store: a
// renamed action would lose what users saved, so they are pinned here.
constexpr std::array<std::string_view, windowActionCount> kStoredNames{
    "leftHalf",       "rightHalf",  "topHalf",     "bottomHalf",  "topLeft",         "topRight",      "bottomLeft",
    "bottomRight",    "firstThird", "centerThird", "lastThird",   "firstTwoThirds",  "lastTwoThirds", "maximize",
    "almostMaximize", "center",     "restore",     "nextDisplay", "previousDisplay",
};

// "firstTwoThirds" -> "First Two Thirds".
std::string wordsOf(std::string_view name) {
    std::string words;
    for (const char c : name) {
        if (words.empty()) {
            words += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        } else {
            if (std::isupper(static_cast<unsigned char>(c))) words += ' ';
            words += c;
        }
    }
    return words;
}

TEST(WindowAction, EveryActionReadsBackFromItsStoredNameAndIsTitledByItsWords) {
    const auto& all = allWindowActions();
    std::set<std::string_view> titles;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const WindowAction action = all[i];
        SCOPED_TRACE(kStoredNames[i]);
        EXPECT_EQ(static_cast<std::size_t>(action), i) << "listed in declaration order";
        EXPECT_EQ(rawValue(action), kStoredNames[i]);
        EXPECT_EQ(windowActionFromRawValue(kStoredNames[i]), action);
        std::ostringstream os;
        os << action;
        EXPECT_EQ(os.str(), kStoredNames[i]);
        EXPECT_EQ(title(action), wordsOf(kStoredNames[i]));
        EXPECT_TRUE(titles.insert(title(action)).second) << "titles tell the actions apart";
    }
}

// The complement of an action is the one action whose region fills exactly
// what the action's region leaves of the area; an action that no single
// region completes has none.
TEST(WindowAction, TheComplementIsTheRegionThatFillsWhatTheActionLeaves) {
    const Rect area(0, 0, 1200, 900);
    const Rect current(100, 100, 400, 300);
    auto tiles = [&](WindowAction a, WindowAction b) {
        const auto ra = Geometry::rect(a, area, current, 0);
        const auto rb = Geometry::rect(b, area, current, 0);
        if (!ra || !rb || ra->isEmpty() || rb->isEmpty()) return false;
        const Rect overlap = ra->intersection(*rb);
        const bool apart = overlap.isNull() || overlap.isEmpty();
        return apart && ra->unionWith(*rb) == area &&
               ra->width() * ra->height() + rb->width() * rb->height() == area.width() * area.height();
    };
    for (const WindowAction a : allWindowActions()) {
        for (const WindowAction b : allWindowActions()) {
            if (a == b) continue;
            EXPECT_EQ(complement(a) == b, tiles(a, b)) << a << " and " << b;
        }
        if (complement(a)) {
            EXPECT_EQ(complement(*complement(a)), a) << a;
        }
    }
}

TEST(WindowAction, LookupIsExact) {
    using namespace std::string_view_literals;
    const std::vector<std::string_view> rejected{
        "LeftHalf",  "lefthalf", "LEFTHALF",  "left Half",    " leftHalf",
        "leftHalf ", "leftHal",  "leftHalfs", "leftHalf\0"sv,
        "Left Half", // the title is not a name
        "",
    };
    for (const std::string_view raw : rejected) {
        EXPECT_EQ(windowActionFromRawValue(raw), std::nullopt) << '"' << raw << '"';
    }
}

TEST(WindowAction, UncheckedValueReadsAsNoAction) {
    // A value cast from an integer read elsewhere must not index past the table.
    for (const int bad : {-1, 19, 1000}) {
        const auto action = static_cast<WindowAction>(bad);
        EXPECT_EQ(rawValue(action), "");
        EXPECT_EQ(title(action), "");
        EXPECT_EQ(complement(action), std::nullopt);
    }
}

} // namespace
} // namespace halvorin
