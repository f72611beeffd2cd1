// Layout templates: the six fixed templates and how each is laid out with the gap.
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/Geometry.h"
#include "core/LayoutTemplate.h"

namespace halvorin {
namespace {

using enum WindowAction;

// This and kTwoThirds are rounded slightly below the true fractions, yet as doubles 1080 * kThird
// is exactly 360 and 1080 * kTwoThirds exactly 720. A result a hair above a whole number would be
// rounded out by a full point.
constexpr double kThird = 0.3333333333333333;
constexpr double kTwoThirds = 0.6666666666666666;
const Rect kVisible{0, 25, 1440, 875};

// Returns a reference into the list from all(), which stays valid because all() hands out the same
// list on every call. A misspelt name throws and fails the test that asked for it.
const LayoutTemplate& named(const std::string& name) {
    for (const LayoutTemplate& t : LayoutTemplate::all()) {
        if (t.name == name) {
            return t;
        }
    }
    throw std::runtime_error("no template " + name);
}

TEST(LayoutTemplate, TheSixTemplatesInOrder) {
    // Slots are fractions of the area as {x, y, width, height} with y 0 at the top, so the second
    // slot of Main + Stack is the upper right one. Their order matters, because frames are matched
    // to slots by index.
    const std::vector<LayoutTemplate> expected{
        {"Halves", {{0, 0, 0.5, 1}, {0.5, 0, 0.5, 1}}},
        {"60 / 40", {{0, 0, 0.6, 1}, {0.6, 0, 0.4, 1}}},
        {"Wide + Side", {{0, 0, kTwoThirds, 1}, {kTwoThirds, 0, kThird, 1}}},
        {"Thirds", {{0, 0, kThird, 1}, {kThird, 0, kThird, 1}, {kTwoThirds, 0, kThird, 1}}},
        {"Main + Stack", {{0, 0, 0.5, 1}, {0.5, 0, 0.5, 0.5}, {0.5, 0.5, 0.5, 0.5}}},
        {"Grid", {{0, 0, 0.5, 0.5}, {0.5, 0, 0.5, 0.5}, {0, 0.5, 0.5, 0.5}, {0.5, 0.5, 0.5, 0.5}}},
    };
    const auto& all = LayoutTemplate::all();
    // Stops here if the counts differ, since the loop indexes expected by the size of all.
    ASSERT_EQ(all.size(), expected.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].name, expected[i].name);
        EXPECT_EQ(all[i].slots, expected[i].slots) << all[i].name;
    }
    EXPECT_EQ(&LayoutTemplate::all(), &all) << "built once";
}

// In Main + Stack with gap 8 the inner area is 867 tall, so the stack is cut at 29 + 433.5 =
// 462.5. The lower frame runs from 466.5 to 892, which rounds out to 466 and a height of 426.
TEST(LayoutTemplate, LaidOutWithTheGapRule) {
    struct Case {
        std::string name;
        Rect area;
        double gap;
        std::vector<Rect> expected;
    };
    const std::vector<Case> cases{
        // The half-point middle rounds outwards: the two rows overlap by one point.
        {"Grid", kVisible, 0, {{0, 25, 720, 438}, {720, 25, 720, 438}, {0, 462, 720, 438}, {720, 462, 720, 438}}},
        {"60 / 40", kVisible, 8, {{8, 33, 852, 859}, {867, 33, 565, 859}}},
        {"Halves", kVisible, 8, {{8, 33, 708, 859}, {724, 33, 708, 859}}},
        {"Main + Stack", kVisible, 8, {{8, 33, 708, 859}, {724, 33, 708, 426}, {724, 466, 708, 426}}},
        // Templates stay columns on a portrait display, unlike the thirds actions.
        {"Thirds", {0, 25, 1080, 1895}, 0, {{0, 25, 360, 1895}, {360, 25, 360, 1895}, {720, 25, 360, 1895}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(named(c.name).rects(c.area, c.gap), c.expected) << c.name;
    }
}

// A window placed by an action and one placed by a template must land on the same points for the
// same region. The actions get Rect::zero() as the current frame, so a half does not move on to
// two thirds.
TEST(LayoutTemplate, SlotsMatchTheActionsForTheSameRegions) {
    struct Case {
        std::string name;
        std::vector<WindowAction> actions;
    };
    const std::vector<Case> cases{
        {"Halves", {leftHalf, rightHalf}},
        {"Wide + Side", {firstTwoThirds, lastThird}},
        {"Thirds", {firstThird, centerThird, lastThird}},
        {"Main + Stack", {leftHalf, topRight, bottomRight}},
        {"Grid", {topLeft, topRight, bottomLeft, bottomRight}},
    };
    // Landscape areas only: there the thirds actions are columns too.
    const std::vector<Rect> areas{kVisible, {1440, 0, 1920, 1055}, {-1280, 300, 1280, 777}};
    for (const Case& c : cases) {
        for (const Rect& area : areas) {
            for (const double gap : {0.0, 8.0, 5.0}) {
                const std::vector<Rect> frames = named(c.name).rects(area, gap);
                ASSERT_EQ(frames.size(), c.actions.size());
                for (std::size_t i = 0; i < frames.size(); ++i) {
                    EXPECT_EQ(frames[i], Geometry::rect(c.actions[i], area, Rect::zero(), gap))
                        << c.name << " slot " << i << " in " << area << " gap " << gap;
                }
            }
        }
    }
}

// An unusable area or gap spoils the slots, not the call: a gap of 900 exceeds the height of 875,
// and each slot still gets its null frame.
TEST(LayoutTemplate, UnusableGapOrAreaGivesNullSlots) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        Rect area;
        double gap;
    };
    const std::vector<Case> cases{
        {"gap beyond the area's height", kVisible, 900},
        {"NaN gap", kVisible, kNaN},
        {"infinite gap", kVisible, kInf},
        {"null area", Rect::null(), 0},
        {"infinite area", {0, 0, kInf, kInf}, 8},
        {"NaN area", {kNaN, 0, 1440, 900}, 8},
    };
    for (const Case& c : cases) {
        for (const LayoutTemplate& t : LayoutTemplate::all()) {
            const std::vector<Rect> frames = t.rects(c.area, c.gap);
            // The frame count has to match the slot count even when nothing can be placed, so code
            // pairing windows with frames by index stays in range.
            ASSERT_EQ(frames.size(), t.slots.size()) << "one frame per slot, always";
            for (const Rect& r : frames) {
                EXPECT_TRUE(r.isNull()) << c.what << ", " << t.name << " gave " << r;
            }
        }
    }
}

} // namespace
} // namespace halvorin
