// Frame geometry: action frames with the gap rule and half cycle, drag zones, fitting, mapping, splitting, comparison.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/Geometry.h"

namespace halvorin {
namespace {

using enum WindowAction;

constexpr double kInf = std::numeric_limits<double>::infinity();
// NaN compares false with everything, itself included, so a check written as a rejection, such as
// x > limit, lets it through.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Still finite, but adding it to itself overflows to infinity, so an area of this size can pass an
// entry check and go bad in later sums.
constexpr double kMax = std::numeric_limits<double>::max();

// A laptop display's visible frame below a 25-point top bar.
const Rect kVisible{0, 25, 1440, 875};

// Names the action, area and gap in a failure message. The nested loops below run many
// combinations through one expectation, and without this text a failure would not say which one
// broke.
std::string describe(WindowAction action, const Rect& in, double gap) {
    std::ostringstream os;
    os << action << " in " << in << " gap " << gap;
    return os.str();
}

// The expected values follow from taking half the gap off the area, cutting the cell, then taking
// half the gap off the cell. With gap 8 the area becomes {4, 29, 1432, 867}, the left cell {4, 29,
// 716, 867} and the frame {8, 33, 708, 859}. The right half starts at 720 + 4 = 724, so 8 points
// separate it from the left one's end at 716, the same as at the screen edges.
TEST(GeometryRect, ActionFramesLeaveTheGapAtEdgesAndBetweenNeighbours) {
    struct Case {
        WindowAction action;
        double gap;
        Rect expected;
    };
    // Fractions are rounded outwards at the end: the bottom half runs from y 466.5 to 892, which
    // becomes 466 to 892, a height of 426. The first third spans x 8 to 477.33, so it ends at 478
    // and is 470 wide.
    const std::vector<Case> cases{
        {leftHalf, 8, {8, 33, 708, 859}},
        {rightHalf, 8, {724, 33, 708, 859}},
        {topHalf, 8, {8, 33, 1424, 426}},
        {bottomHalf, 8, {8, 466, 1424, 426}},
        {topLeft, 8, {8, 33, 708, 426}},
        {topRight, 8, {724, 33, 708, 426}},
        {bottomLeft, 8, {8, 466, 708, 426}},
        {bottomRight, 8, {724, 466, 708, 426}},
        {maximize, 8, {8, 33, 1424, 859}},
        {firstThird, 8, {8, 33, 470, 859}},
        {centerThird, 8, {485, 33, 470, 859}},
        {lastThird, 8, {962, 33, 470, 859}},
        {firstTwoThirds, 8, {8, 33, 947, 859}},
        {lastTwoThirds, 8, {485, 33, 947, 859}},
        {almostMaximize, 8, {72, 68, 1296, 789}},
        {leftHalf, 0, {0, 25, 720, 875}},
        {rightHalf, 0, {720, 25, 720, 875}},
        {maximize, 0, kVisible},
        // The gap is not applied to these two.
        {almostMaximize, 0, {72, 68, 1296, 789}},
        {almostMaximize, 16, {72, 68, 1296, 789}},
    };
    // Rect::zero() as the current frame matches no stage of the half cycle, so leftHalf and
    // rightHalf give their plain halves here.
    for (const Case& c : cases) {
        EXPECT_EQ(Geometry::rect(c.action, kVisible, Rect::zero(), c.gap), c.expected)
            << describe(c.action, kVisible, c.gap);
    }
}

TEST(GeometryRect, ThirdsAreColumnsUnlessTheAreaIsTallerThanWide) {
    struct Case {
        const char* what;
        Rect area;
        WindowAction action;
        Rect expected;
    };
    const Rect wide{0, 0, 1000, 500};
    // A third of 1895 is 631.67, so the cuts fall at y 656.67 and 1288.33. The middle row grows to
    // 656 to 1289 and is 633 tall, one more than its neighbours.
    const Rect portrait{0, 25, 1080, 1895};
    // Equal sides pin the boundary: the switch from columns to rows needs a height strictly
    // greater than the width.
    const Rect square{0, 0, 900, 900};
    const std::vector<Case> cases{
        // Outward rounding makes neighbours overlap by a point instead of leaving a gap.
        {"x 0-334", wide, firstThird, {0, 0, 334, 500}},
        {"x 333-667", wide, centerThird, {333, 0, 334, 500}},
        {"x 666-1000", wide, lastThird, {666, 0, 334, 500}},
        {"portrait top third", portrait, firstThird, {0, 25, 1080, 632}},
        {"portrait middle third", portrait, centerThird, {0, 656, 1080, 633}},
        {"portrait bottom third", portrait, lastThird, {0, 1288, 1080, 632}},
        {"portrait top two thirds", portrait, firstTwoThirds, {0, 25, 1080, 1264}},
        {"portrait bottom two thirds", portrait, lastTwoThirds, {0, 656, 1080, 1264}},
        {"square gives columns", square, firstThird, {0, 0, 300, 900}},
        {"square gives columns", square, lastThird, {600, 0, 300, 900}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Geometry::rect(c.action, c.area, Rect::zero(), 0), c.expected) << c.what;
    }
    // The orientation is judged on the area after the gap inset; both stay
    // the same way round here, so only the margins change.
    EXPECT_EQ(Geometry::rect(firstThird, portrait, Rect::zero(), 8), (Rect{8, 33, 1064, 621}));
}

// Center takes the window's size, capped on each axis at the area, and ignores its position. For
// 800 by 600, y is 25 + (875 - 600) / 2 = 162.5 and the lower edge 762.5, which round out to 162
// and 763. A 2000 by 300 window is capped in width alone and runs from y 312.5 to 612.5 before
// rounding.
TEST(GeometryRect, CenterKeepsASmallerWindowsSizeAndShrinksALargerOne) {
    struct Case {
        const char* what;
        Rect current;
        Rect expected;
    };
    const std::vector<Case> cases{
        // The midpoint y is 462.5: outward rounding adds a point of height.
        {"smaller window", {5, 700, 800, 600}, {320, 162, 800, 601}},
        {"larger window", {-50, 0, 2000, 1200}, kVisible},
        {"wider only", {0, 0, 2000, 300}, {0, 312, 1440, 301}},
        {"position does not matter", {1000, 1000, 800, 600}, {320, 162, 800, 601}},
        {"standardised size", {800, 600, -800, -600}, {320, 162, 800, 601}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Geometry::rect(center, kVisible, c.current, 0), c.expected);
        EXPECT_EQ(Geometry::rect(center, kVisible, c.current, 16), c.expected) << "gap ignored";
    }
}

// The next stage is worked out from the current frame: rect() is given no count of earlier
// presses, so a window that has since been moved or resized falls back to the plain half.
TEST(GeometryRect, RepeatedHalfWalksHalfTwoThirdsThird) {
    struct Case {
        const char* what;
        WindowAction action;
        Rect current;
        Rect expected;
    };
    // An offset of 3 still matches and 3.5 does not. The four 3.5 rows shift one component each
    // and start near the two-thirds frame, where a match would give the third, 470 wide, instead
    // of the expected half, 708 wide.
    const std::vector<Case> cases{
        {"left: nothing matches", leftHalf, Rect::zero(), {8, 33, 708, 859}},
        {"left: half -> two thirds", leftHalf, {8, 33, 708, 859}, {8, 33, 947, 859}},
        {"left: two thirds -> third", leftHalf, {8, 33, 947, 859}, {8, 33, 470, 859}},
        {"left: third -> half", leftHalf, {8, 33, 470, 859}, {8, 33, 708, 859}},
        {"right: nothing matches", rightHalf, Rect::zero(), {724, 33, 708, 859}},
        {"right: half -> two thirds", rightHalf, {724, 33, 708, 859}, {485, 33, 947, 859}},
        {"right: two thirds -> third", rightHalf, {485, 33, 947, 859}, {962, 33, 470, 859}},
        {"right: third -> half", rightHalf, {962, 33, 470, 859}, {724, 33, 708, 859}},
        {"off by 3 on every component still matches", leftHalf, {11, 30, 711, 856}, {8, 33, 947, 859}},
        {"off by 3 on the third still matches", rightHalf, {959, 36, 467, 862}, {724, 33, 708, 859}},
        {"x off by 3.5 is the plain half", leftHalf, {11.5, 33, 947, 859}, {8, 33, 708, 859}},
        {"y off by 3.5", leftHalf, {8, 36.5, 947, 859}, {8, 33, 708, 859}},
        {"width off by 3.5", rightHalf, {485, 33, 950.5, 859}, {724, 33, 708, 859}},
        {"height off by 3.5", rightHalf, {485, 33, 947, 855.5}, {724, 33, 708, 859}},
        {"the other side's half does not count", leftHalf, {724, 33, 708, 859}, {8, 33, 708, 859}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Geometry::rect(c.action, kVisible, c.current, 8), c.expected) << c.what;
    }
}

// An empty optional means that the action names no region, which differs from the null rectangle,
// the answer for a region with no room or unusable numbers. Callers have to tell the two apart, so
// bad areas and gaps must not turn one into the other.
TEST(GeometryRect, NonRegionActionsGiveNothingWhateverTheArguments) {
    const std::vector<Rect> areas{kVisible, Rect::zero(), Rect::null(), {kNaN, kNaN, kNaN, kNaN}};
    for (const WindowAction action : {restore, nextDisplay, previousDisplay}) {
        for (const Rect& area : areas) {
            for (const double gap : {0.0, 8.0, kNaN, -kInf}) {
                EXPECT_EQ(Geometry::rect(action, area, area, gap), std::nullopt) << describe(action, area, gap);
            }
        }
    }
    // Every other action gives a frame.
    for (const WindowAction action : allWindowActions()) {
        // These exclusions mirror the list in the loop above. An action added to
        // allWindowActions() without a region of its own fails here until both places name it.
        if (action != restore && action != nextDisplay && action != previousDisplay) {
            EXPECT_TRUE(Geometry::rect(action, kVisible, Rect::zero(), 8).has_value()) << action;
        }
    }
}

TEST(GeometryRect, GapThatLeavesNoRoomGivesTheNullRectangle) {
    const Rect area{0, 0, 100, 100};
    // A gap of 50 leaves a 50-point inner area whose cell insets to exactly nothing.
    EXPECT_EQ(Geometry::rect(maximize, area, Rect::zero(), 50), (Rect{50, 50, 0, 0}));
    // The area keeps 100 - 50.5 = 49.5 points and the cell would lose another 50.5, leaving a
    // negative size. A size of zero is still a frame, below zero it is null. The arrow reads the
    // optional unchecked, so rect() has to hold a value here.
    EXPECT_TRUE(Geometry::rect(maximize, area, Rect::zero(), 50.5)->isNull());
    // 1440 wide: a gap beyond 875 empties the area's height first.
    for (const WindowAction action : {leftHalf, rightHalf, topHalf, bottomRight, maximize, firstThird, lastTwoThirds}) {
        // The current frame is a true left half for gap 8, so the cycle gets a plausible window to
        // compare with and still must not produce a frame.
        const auto got = Geometry::rect(action, kVisible, {8, 33, 708, 859}, 2000);
        // Stops the test before got is dereferenced, since reading an empty optional is undefined
        // behaviour.
        ASSERT_TRUE(got.has_value()) << action;
        EXPECT_TRUE(got->isNull()) << action << " gave " << *got;
    }
    // The two actions that ignore the gap are untouched by it.
    EXPECT_EQ(Geometry::rect(almostMaximize, kVisible, Rect::zero(), 2000), (Rect{72, 68, 1296, 789}));
    EXPECT_EQ(Geometry::rect(center, kVisible, {0, 0, 800, 600}, 2000), (Rect{320, 162, 800, 601}));
}

// Whatever goes in, a frame that comes out is either the null rectangle or
// whole, finite numbers that can be handed to the display server.
void expectPlaceableOrNull(const Rect& r, const std::string& context) {
    // Null is a legal outcome and leaves before the checks below, which describe real frames.
    if (r.isNull()) {
        return;
    }
    EXPECT_TRUE(r.isFinite()) << context << " gave " << r;
    // A frame equal to its own integral form already has whole edges, so rounding it again would
    // not move it.
    EXPECT_EQ(r, r.integral()) << context << " gave " << r;
    // Zero is allowed, because a gap can shrink a cell to exactly nothing without making it null.
    EXPECT_GE(r.size.width, 0) << context;
    EXPECT_GE(r.size.height, 0) << context;
}

TEST(GeometryRect, HostileInputGivesNullOrPlaceableFrames) {
    // Around 1e300 neighbouring doubles lie much further apart than 1440, so adding the width
    // leaves the origin unchanged and both edges coincide. {-kMax, -kMax, kMax, kMax} has its far
    // edges at 0, so its edges are finite although its numbers are extreme.
    const std::vector<Rect> areas{
        kVisible,
        Rect::zero(),
        Rect::null(),
        {kNaN, 25, 1440, 875},
        {0, 25, kNaN, 875},
        {0, 0, kInf, kInf},
        {-kInf, 0, 1440, 900},
        {0, 0, kMax, kMax},
        {-kMax, -kMax, kMax, kMax},
        {1e300, 1e300, 1440, 900},
        {0, 0, -1440, -900},
    };
    const std::vector<Rect> currents{Rect::zero(), {8, 33, 708, 859}, {kNaN, 0, kInf, -kInf}};
    const std::vector<double> gaps{0, 8, -8, kNaN, kInf, -kInf, kMax, -kMax, 1e12};
    // Runs 11 areas by 3 current frames by 9 gaps, which is 297 calls per action. No particular
    // answer is expected beyond null or placeable.
    for (const WindowAction action : allWindowActions()) {
        for (const Rect& area : areas) {
            for (const Rect& current : currents) {
                for (const double gap : gaps) {
                    const auto got = Geometry::rect(action, area, current, gap);
                    // Actions without a region give an empty optional, which leaves nothing to
                    // check.
                    if (got) {
                        expectPlaceableOrNull(*got, describe(action, area, gap));
                    }
                }
            }
        }
    }
    // Specific outcomes worth pinning down.
    EXPECT_TRUE(Geometry::rect(maximize, kVisible, Rect::zero(), kNaN)->isNull());
    EXPECT_TRUE(Geometry::rect(leftHalf, kVisible, Rect::zero(), kInf)->isNull());
    // Half of an infinite height is still infinite, so there is no finite frame to give even
    // without a gap.
    EXPECT_TRUE(Geometry::rect(topHalf, {0, 0, kInf, kInf}, Rect::zero(), 0)->isNull());
    EXPECT_TRUE(Geometry::rect(almostMaximize, Rect::null(), Rect::zero(), 0)->isNull());
    // A negative gap is an outset: frames overlap and reach past the area, but stay defined.
    EXPECT_EQ(Geometry::rect(maximize, kVisible, Rect::zero(), -8), (Rect{-8, 17, 1456, 891}));
}

// Points here have y growing upwards: 893 is near the top of a 900-point screen and 3 near the
// bottom. The frames from rect() run the other way, with the top half starting at y 33, so a point
// and a frame cannot be mixed without flipping y.
TEST(GeometrySnapZone, BandsAtEachEdgeAndCorner) {
    struct Case {
        Point at;
        std::optional<WindowAction> expected;
    };
    // With a band of 6 the left zone reaches x 0 + 6, while right and top count from the last
    // whole point: 1440 - 1 - 6 = 1433 and 900 - 1 - 6 = 893. Dropping the 1 would shift those two
    // limits by a point.
    const Rect screen{0, 0, 1440, 900};
    // Side corner bands are 135 points tall (15 % of 900); top and bottom
    // corner bands 144 points wide (10 % of 1440).
    const std::vector<Case> cases{
        {{6, 450}, leftHalf},
        {{7, 450}, std::nullopt},
        {{0, 450}, leftHalf},
        {{1433, 450}, rightHalf},
        {{1432, 450}, std::nullopt},
        {{1439, 450}, rightHalf},
        {{700, 893}, maximize},
        {{700, 892}, std::nullopt},
        {{700, 899}, maximize},
        {{144, 895}, topLeft},
        {{145, 895}, maximize},
        {{1295.9, 895}, maximize},
        {{1296, 895}, topRight}, // the maximize test is strict
        {{3, 765}, topLeft},
        {{3, 764.9}, leftHalf},
        {{3, 135}, bottomLeft},
        {{3, 135.1}, leftHalf},
        {{1436, 765}, topRight},
        {{1436, 135}, bottomRight},
        {{1436, 450}, rightHalf},
        {{700, 3}, std::nullopt}, // the middle of the bottom edge is no zone
        {{700, 6}, std::nullopt},
        {{100, 3}, bottomLeft},
        {{144, 6}, bottomLeft},
        {{145, 3}, std::nullopt},
        {{100, 7}, std::nullopt},
        {{1300, 3}, bottomRight},
        {{1296, 6}, bottomRight},
        {{1295, 3}, std::nullopt},
        // A corner within both bands is decided by the side and its taller band.
        {{3, 897}, topLeft},
        {{6, 200}, leftHalf},
        {{1436, 1}, bottomRight},
        {{700, 450}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Geometry::snapZone(c.at, screen, 6), c.expected) << "at " << c.at;
    }
}

TEST(GeometrySnapZone, FollowsTheScreenFramesOrigin) {
    struct Case {
        Point at;
        std::optional<WindowAction> expected;
    };
    // A second display to the right of and above the first.
    const Rect screen{1440, 200, 1920, 1080};
    // The limits are offsets from the screen's own edges: right 3360 - 1 - 6 = 3353, top 1280 - 1
    // - 6 = 1273. The upper side corner starts at 1280 - 162 = 1118, 15 % of 1080 below the top.
    // The bottom corners end at 1440 + 192 = 1632 and begin again at 3360 - 192 = 3168, 10 % of
    // 1920 from each side.
    const std::vector<Case> cases{
        {{1446, 740}, leftHalf},   {{1447, 740}, std::nullopt},  {{3353, 740}, rightHalf}, {{3352, 740}, std::nullopt},
        {{2400, 1273}, maximize},  {{2400, 1272}, std::nullopt}, {{1442, 1118}, topLeft},  {{1442, 1117}, leftHalf},
        {{1632, 203}, bottomLeft}, {{3168, 203}, bottomRight},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Geometry::snapZone(c.at, screen, 6), c.expected) << "at " << c.at;
    }
}

TEST(GeometrySnapZone, UnusableInputIsNoZone) {
    const Rect screen{0, 0, 1440, 900};
    EXPECT_EQ(Geometry::snapZone({kNaN, 450}, screen, 6), std::nullopt);
    EXPECT_EQ(Geometry::snapZone({kNaN, kNaN}, screen, 6), std::nullopt);
    EXPECT_EQ(Geometry::snapZone({3, 450}, screen, kNaN), std::nullopt);
    EXPECT_EQ(Geometry::snapZone({3, 450}, {kNaN, 0, 1440, 900}, 6), std::nullopt);
    // y 895 lies in the top band, which can be recognised without knowing x. The screen frame
    // therefore has to be refused as a whole and not band by band.
    EXPECT_EQ(Geometry::snapZone({3, 895}, {kNaN, 0, 1440, 900}, 6), std::nullopt);
    EXPECT_EQ(Geometry::snapZone({3, 450}, Rect::null(), 6), std::nullopt);
    // The left edge at 0 is finite and x 3 is within 6 points of it, yet the infinite width makes
    // the whole screen frame unusable.
    EXPECT_EQ(Geometry::snapZone({3, 450}, {0, 0, kInf, 900}, 6), std::nullopt);
}

// The size is centred on `in` and then moved, not shrunk, to lie inside `within`. Centred on
// {1000, 800, 400, 400}, a 600 by 300 frame starts at {900, 850} and would end at {1500, 1150}, so
// it moves back to {840, 600}.
TEST(GeometryFit, CentresThenPushesInsideTheBounds) {
    struct Case {
        const char* what;
        Size size;
        Rect in, within;
        Rect expected;
    };
    // When the size does not fit, the near edge wins: 2000 centred in 1440 starts at -280 and
    // moves to 0. Applying the far-edge push last would leave it at 1440 - 2000 = -560.
    const Rect screen{0, 0, 1440, 900};
    const std::vector<Case> cases{
        {"centred", {400, 300}, {0, 0, 1440, 900}, screen, {520, 300, 400, 300}},
        {"half-point centre grows outwards", {800, 600}, kVisible, kVisible, {320, 162, 800, 601}},
        {"pushed back from the far edges", {600, 300}, {1000, 800, 400, 400}, screen, {840, 600, 600, 300}},
        {"pushed back from the near edges", {600, 300}, {-100, -100, 200, 200}, screen, {0, 0, 600, 300}},
        {"wider than the bounds keeps its size at minX", {2000, 300}, screen, screen, {0, 300, 2000, 300}},
        {"taller than the bounds keeps its size at minY", {300, 1000}, screen, screen, {570, 0, 300, 1000}},
        {"fractional size is rounded outwards only", {100.5, 100.5}, {0, 0, 201, 201}, screen, {50, 50, 101, 101}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Geometry::fit(c.size, c.in, c.within), c.expected) << c.what;
    }
    // Whether infinite bounds are refused or simply do not limit the frame is left open; the
    // infinity must not reach the result.
    expectPlaceableOrNull(Geometry::fit({10, 10}, screen, {0, 0, kInf, kInf}), "fit infinite bounds");
    EXPECT_TRUE(Geometry::fit({kInf, 10}, screen, screen).isNull());
}

// A NaN must not vanish inside a min or max and leave a plausible-looking
// frame behind: wherever it enters, the answer is the null rectangle.
TEST(Geometry, NaNAnywhereGivesTheNullRectangle) {
    const Rect screen{0, 0, 1440, 900};
    // std::min(800.0, NaN) returns 800 while std::min(NaN, 800.0) returns NaN, because the
    // comparison is false and the first argument is kept. Setting one component at a time shows up
    // code whose answer depends on argument order.
    const std::vector<Rect> withNaN{{kNaN, 0, 800, 600}, {0, kNaN, 800, 600}, {0, 0, kNaN, 600}, {0, 0, 800, kNaN}};
    for (const Rect& bad : withNaN) {
        SCOPED_TRACE(::testing::PrintToString(bad));
        EXPECT_TRUE(Geometry::fit({400, 300}, bad, screen).isNull()) << "fit in";
        EXPECT_TRUE(Geometry::fit({400, 300}, screen, bad).isNull()) << "fit within";
        EXPECT_TRUE(Geometry::map({0, 0, 10, 10}, bad, screen).isNull()) << "map from";
        EXPECT_TRUE(Geometry::map({0, 0, 10, 10}, screen, bad).isNull()) << "map to";
        EXPECT_TRUE(Geometry::map(bad, screen, screen).isNull()) << "map frame";
        EXPECT_TRUE(Geometry::rect(center, bad, {0, 0, 800, 600}, 0)->isNull()) << "center in";
    }
    EXPECT_TRUE(Geometry::fit({kNaN, 300}, screen, screen).isNull());
    EXPECT_TRUE(Geometry::fit({400, kNaN}, screen, screen).isNull());
    // Center builds its frame from the current size, so an unknown width or height would go
    // straight into the result.
    EXPECT_TRUE(Geometry::rect(center, kVisible, {0, 0, kNaN, 600}, 0)->isNull());
    EXPECT_TRUE(Geometry::rect(center, kVisible, {0, 0, 800, kNaN}, 0)->isNull());
    // The cycle only compares against `current`: a NaN there matches nothing.
    EXPECT_EQ(Geometry::rect(leftHalf, kVisible, {kNaN, 33, 708, 859}, 8), (Rect{8, 33, 708, 859}));
}

// Each axis is scaled by the ratio of the areas and measured from their origins. Going from 1440
// by 875 to 1920 by 1080, a width of 720 becomes 720 * 1920 / 1440 = 960, and y 25 becomes 0
// because it lies at the source's top edge.
TEST(GeometryMap, CarriesAFrameProportionallyBetweenAreas) {
    struct Case {
        const char* what;
        Rect frame, from, to;
        Rect expected;
    };
    // In the 1.5 by 0.5 case x runs from 151.5 to 603 and y from 50.5 to 201, which round out to
    // 151 to 603 and 50 to 201. Unlike fit(), map() shrinks a frame that is too large: 3000 scaled
    // by 0.5 is 1500, cut to 500. A source without width or height offers no ratio, so the frame
    // comes back as it was.
    const std::vector<Case> cases{
        {"left half to a larger display", {0, 25, 720, 875}, kVisible, {1440, 0, 1920, 1080}, {1440, 0, 960, 1080}},
        {"scaled both ways", {100, 100, 300, 300}, {0, 0, 1000, 1000}, {0, 0, 2000, 500}, {200, 50, 600, 150}},
        {"fractions grow outwards", {101, 101, 301, 301}, {0, 0, 1000, 1000}, {0, 0, 1500, 500}, {151, 50, 452, 151}},
        {"larger than the target shrinks to it at its top-left",
         {-100, -100, 3000, 3000},
         {0, 0, 1000, 1000},
         {2000, 0, 500, 500},
         {2000, 0, 500, 500}},
        {"hanging off the far edge is pushed back",
         {900, 0, 200, 200},
         {0, 0, 1000, 1000},
         {0, 0, 1000, 1000},
         {800, 0, 200, 200}},
        {"zero-width source gives the frame back unrounded",
         {10.5, 20.25, 30.5, 40.5},
         {0, 0, 0, 100},
         {0, 0, 1000, 1000},
         {10.5, 20.25, 30.5, 40.5}},
        {"zero-height source likewise",
         {10.5, 20.25, 30.5, 40.5},
         {0, 0, 100, 0},
         {0, 0, 1000, 1000},
         {10.5, 20.25, 30.5, 40.5}},
        {"null source likewise",
         {10.5, 20.25, 30.5, 40.5},
         Rect::null(),
         {0, 0, 1000, 1000},
         {10.5, 20.25, 30.5, 40.5}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Geometry::map(c.frame, c.from, c.to), c.expected) << c.what;
    }
    // Unusable numbers come back as null rather than as a frame nobody can place.
    EXPECT_TRUE(Geometry::map({kInf, 0, 10, 10}, {0, 0, 0, 0}, kVisible).isNull());
    EXPECT_TRUE(Geometry::map({0, 0, 10, 10}, kVisible, {0, 0, kInf, 100}).isNull());
    // 10 points scaled by 1440 / 1e-300 come to about 1.44e304, huge but still finite, so a check
    // for infinity alone does not catch it.
    expectPlaceableOrNull(Geometry::map({0, 0, 10, 10}, {0, 0, 1e-300, 1e-300}, kVisible), "map from a tiny source");
}

// With gap 8 the inner width is 1432 and 60 % of it is 859.2. The first frame runs from 8 to
// 859.2, rounded out to 860, and the second starts at 4 + 859.2 + 4 = 867.2, rounded down to 867.
TEST(GeometrySplit, DividesWithTheGapRule) {
    struct Case {
        const char* what;
        double ratio;
        // True divides the width and puts the frames side by side; false divides the height and
        // stacks them.
        bool vertical;
        double gap;
        Rect first, second;
    };
    // At ratio 0 the first cell has no width, and taking the gap off makes it negative, hence
    // null. The second cell is then the whole inner area and gives the same frame as maximize.
    const std::vector<Case> cases{
        {"60 / 40 side by side", 0.6, true, 8, {8, 33, 852, 859}, {867, 33, 565, 859}},
        {"quarter on top", 0.25, false, 8, {8, 33, 1424, 209}, {8, 249, 1424, 643}},
        {"no gap", 0.5, true, 0, {0, 25, 720, 875}, {720, 25, 720, 875}},
        {"nothing for the first frame", 0, true, 8, Rect::null(), {8, 33, 1424, 859}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [first, second] = Geometry::split(kVisible, c.ratio, c.vertical, c.gap);
        if (c.first.isNull()) {
            EXPECT_TRUE(first.isNull()) << first;
        } else {
            EXPECT_EQ(first, c.first);
        }
        EXPECT_EQ(second, c.second);
    }
}

// Both ways of halving must agree to the point, or windows placed by one would not line up with
// those placed by the other. Odd heights with an even gap, and even widths with the gap of 5, put
// the cut on a half point, where a different order of rounding would show.
TEST(GeometrySplit, HalfSplitEqualsTheHalfActions) {
    for (const double gap : {0.0, 8.0, 5.0, 16.0}) {
        for (const Rect& area : {kVisible, Rect{1440, 0, 1920, 1055}, Rect{0, 25, 1080, 1895}}) {
            SCOPED_TRACE(describe(leftHalf, area, gap));
            const auto [left, right] = Geometry::split(area, 0.5, true, gap);
            EXPECT_EQ(left, Geometry::rect(leftHalf, area, Rect::zero(), gap));
            EXPECT_EQ(right, Geometry::rect(rightHalf, area, Rect::zero(), gap));
            const auto [top, bottom] = Geometry::split(area, 0.5, false, gap);
            EXPECT_EQ(top, Geometry::rect(topHalf, area, Rect::zero(), gap));
            EXPECT_EQ(bottom, Geometry::rect(bottomHalf, area, Rect::zero(), gap));
        }
    }
    // A gap that cannot be used has to take away both frames, so a caller is not left with one
    // half of a split.
    for (const double gap : {kNaN, kInf, 1e9}) {
        const auto [a, b] = Geometry::split(kVisible, 0.5, true, gap);
        EXPECT_TRUE(a.isNull() && b.isNull()) << gap;
    }
}

// The limit itself counts: 10 against 8 passes at tolerance 2, 10.001 does not. The test has to
// ask whether the difference is <= the tolerance; asking whether it exceeds the tolerance would
// accept a NaN, for which both questions are false.
TEST(GeometryApproxEqual, EachComponentWithinTheToleranceInclusive) {
    struct Case {
        const char* what;
        Rect a, b;
        double tolerance;
        bool equal;
    };
    const Rect base{8, 33, 708, 859};
    // {716, 892, -708, -859} standardises to the origin {716 - 708, 892 - 859} = {8, 33}, which is
    // the base frame. Two null rectangles do not count as equal, so two failed results cannot pass
    // for a match.
    const std::vector<Case> cases{
        {"identical", base, base, 0, true},
        {"x off by exactly the tolerance", base, {10, 33, 708, 859}, 2, true},
        {"y off by exactly the tolerance", base, {8, 31, 708, 859}, 2, true},
        {"width off by exactly the tolerance", base, {8, 33, 710, 859}, 2, true},
        {"height off by exactly the tolerance", base, {8, 33, 708, 857}, 2, true},
        {"x just beyond", base, {10.001, 33, 708, 859}, 2, false},
        {"height just beyond", base, {8, 33, 708, 861.001}, 2, false},
        {"standardised before comparing", base, {716, 892, -708, -859}, 0, true},
        {"NaN component", base, {kNaN, 33, 708, 859}, 1e9, false},
        {"NaN tolerance", base, base, kNaN, false},
        {"negative tolerance", base, base, -1, false},
        {"two null rectangles", Rect::null(), Rect::null(), 1e9, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Geometry::approxEqual(c.a, c.b, c.tolerance), c.equal) << c.what;
        // Swapping the frames must not change the answer, which catches a difference taken without
        // its absolute value.
        EXPECT_EQ(Geometry::approxEqual(c.b, c.a, c.tolerance), c.equal) << c.what << " (swapped)";
    }
}

} // namespace
} // namespace halvorin
