// Window actions: persisted names, titles, complements and the strict name lookup.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/WindowAction.h"

namespace halvorin {
namespace {

using enum WindowAction;

struct Row {
    WindowAction action;
    std::string_view raw;
    std::string_view title;
    std::optional<WindowAction> complement;
};

// The full table, in declaration order.
const std::vector<Row>& table() {
    static const std::vector<Row> rows{
        {leftHalf, "leftHalf", "Left Half", rightHalf},
        {rightHalf, "rightHalf", "Right Half", leftHalf},
        {topHalf, "topHalf", "Top Half", bottomHalf},
        {bottomHalf, "bottomHalf", "Bottom Half", topHalf},
        {topLeft, "topLeft", "Top Left", std::nullopt},
        {topRight, "topRight", "Top Right", std::nullopt},
        {bottomLeft, "bottomLeft", "Bottom Left", std::nullopt},
        {bottomRight, "bottomRight", "Bottom Right", std::nullopt},
        {firstThird, "firstThird", "First Third", lastTwoThirds},
        {centerThird, "centerThird", "Center Third", std::nullopt},
        {lastThird, "lastThird", "Last Third", firstTwoThirds},
        {firstTwoThirds, "firstTwoThirds", "First Two Thirds", lastThird},
        {lastTwoThirds, "lastTwoThirds", "Last Two Thirds", firstThird},
        {maximize, "maximize", "Maximize", std::nullopt},
        {almostMaximize, "almostMaximize", "Almost Maximize", std::nullopt},
        {center, "center", "Center", std::nullopt},
        {restore, "restore", "Restore", std::nullopt},
        {nextDisplay, "nextDisplay", "Next Display", std::nullopt},
        {previousDisplay, "previousDisplay", "Previous Display", std::nullopt},
    };
    return rows;
}

TEST(WindowAction, EveryActionHasItsNameTitleAndComplementInDeclarationOrder) {
    const auto& all = allWindowActions();
    ASSERT_EQ(all.size(), table().size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Row& row = table()[i];
        SCOPED_TRACE(std::string(row.raw));
        EXPECT_EQ(all[i], row.action);
        EXPECT_EQ(rawValue(row.action), row.raw);
        EXPECT_EQ(title(row.action), row.title);
        EXPECT_EQ(complement(row.action), row.complement);
        EXPECT_EQ(windowActionFromRawValue(row.raw), row.action);
        std::ostringstream os;
        os << row.action;
        EXPECT_EQ(os.str(), row.raw);
    }
}

TEST(WindowAction, ComplementIsSymmetric) {
    for (const WindowAction action : allWindowActions()) {
        const auto other = complement(action);
        if (other) {
            EXPECT_NE(*other, action);
            EXPECT_EQ(complement(*other), action) << action << " -> " << *other;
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
