// Monitor geometry in root coordinates: the space struts reserve on each
// monitor, and the conversions to AppKit and Accessibility coordinates with
// a primary monitor that is not at the root's origin.
#include "platform/x11/MonitorLayout.h"

#include <gtest/gtest.h>

namespace halvorin::x11 {

// How failures show a root rectangle.
void PrintTo(const RootRect& r, std::ostream* os) {
    *os << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}

namespace {

// Root 3000x1000: a 1600x1000 monitor on the left, a 1400x900 one on the
// right whose bottom does not reach the root's bottom edge.
constexpr int kRootWidth = 3000, kRootHeight = 1000;
const RootRect kLeft{0, 0, 1600, 1000};
const RootRect kRight{1600, 0, 1400, 900};

Strut partial(std::vector<std::uint32_t> values) { return *Strut::fromPartial(values); }

TEST(WorkArea, EachStrutCountsForTheMonitorsItsBandOverlaps) {
    struct Case {
        const char* what;
        std::vector<Strut> struts;
        RootRect left, right;
    };
    const Case cases[] = {
        {"no struts", {}, kLeft, kRight},
        {"a bottom panel under the left monitor",
         {partial({0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0, 1599})},
         {0, 0, 1600, 960},
         kRight},
        {"a top panel over the right monitor",
         {partial({0, 0, 24, 0, 0, 0, 0, 0, 1600, 2999, 0, 0})},
         kLeft,
         {1600, 24, 1400, 876}},
        {"a left dock on the root's left edge",
         {partial({64, 0, 0, 0, 0, 999, 0, 0, 0, 0, 0, 0})},
         {64, 0, 1536, 1000},
         kRight},
        {"a right dock on the root's right edge",
         {partial({0, 50, 0, 0, 0, 0, 100, 800, 0, 0, 0, 0})},
         kLeft,
         {1600, 0, 1350, 900}},
        {"a bottom strut below the shorter monitor reserves nothing on it",
         {partial({0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 1600, 2999})},
         kLeft,
         kRight},
        {"a plain strut spans its whole edge",
         {*Strut::fromFull({0, 0, 30, 0}, kRootWidth, kRootHeight)},
         {0, 30, 1600, 970},
         {1600, 30, 1400, 870}},
        {"the largest of overlapping struts wins",
         {partial({0, 0, 20, 0, 0, 0, 0, 0, 0, 1599, 0, 0}), partial({0, 0, 35, 0, 0, 0, 0, 0, 100, 200, 0, 0})},
         {0, 35, 1600, 965},
         kRight},
        {"a strut that would leave nothing is ignored",
         {partial({0, 0, 0, 2000, 0, 0, 0, 0, 0, 0, 0, 2999})},
         kLeft,
         kRight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(workArea(kLeft, c.struts, kRootWidth, kRootHeight), c.left);
        EXPECT_EQ(workArea(kRight, c.struts, kRootWidth, kRootHeight), c.right);
    }
}

TEST(WorkArea, MalformedStrutPropertiesAreRefused) {
    EXPECT_FALSE(Strut::fromPartial({0, 0, 30, 0}));
    EXPECT_FALSE(Strut::fromFull({0, 30}, kRootWidth, kRootHeight));
}

// The window manager's own panels show only in the work area: what it
// reserves beyond the strut windows counts along the whole edge.
TEST(WorkArea, TheWindowManagersOwnPanelsComeFromTheWorkArea) {
    const Strut topDock = partial({0, 0, 24, 0, 0, 0, 0, 0, 1600, 2999, 0, 0});
    struct Case {
        const char* what;
        RootRect area;
        std::vector<Strut> struts;
        RootRect left, right;
    };
    const Case cases[] = {
        {"the whole root", {0, 0, kRootWidth, kRootHeight}, {}, kLeft, kRight},
        {"a toolbar along the bottom", {0, 0, kRootWidth, 980}, {}, {0, 0, 1600, 980}, kRight},
        {"a taskbar along the top reaches both monitors",
         {0, 30, kRootWidth, 970},
         {},
         {0, 30, 1600, 970},
         {1600, 30, 1400, 870}},
        {"a work area the strut windows explain adds nothing",
         {0, 24, kRootWidth, 976},
         {topDock},
         kLeft,
         {1600, 24, 1400, 876}},
        {"a panel beside a strut window reaches further",
         {0, 40, kRootWidth, 960},
         {topDock},
         {0, 40, 1600, 960},
         {1600, 40, 1400, 860}},
        {"a work area larger than the struts leave does not undo them",
         {0, 0, kRootWidth, kRootHeight},
         {topDock},
         kLeft,
         {1600, 24, 1400, 876}},
        {"a left and a right panel", {50, 0, 2900, kRootHeight}, {}, {50, 0, 1550, 1000}, {1600, 0, 1350, 900}},
        {"a work area outside the root is ignored", {0, 0, kRootWidth + 10, 900}, {}, kLeft, kRight},
        {"an empty work area is ignored", {0, 0, 0, 0}, {}, kLeft, kRight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Strut> struts = c.struts;
        if (auto own = workAreaStrut(c.area, struts, kRootWidth, kRootHeight)) struts.push_back(*own);
        EXPECT_EQ(workArea(kLeft, struts, kRootWidth, kRootHeight), c.left);
        EXPECT_EQ(workArea(kRight, struts, kRootWidth, kRootHeight), c.right);
    }
    EXPECT_FALSE(workAreaStrut({0, 24, kRootWidth, 976}, {topDock}, kRootWidth, kRootHeight));
}

TEST(Coordinates, ThePrimaryMonitorIsTheOriginWhereverItIs) {
    // The primary on the right of the root; another, taller, on its left
    // and lower down.
    const RootRect primary{1920, 100, 1920, 1080};
    const RootRect other{0, 0, 1920, 1200};
    EXPECT_EQ(toAppKit(primary, primary), Rect(0, 0, 1920, 1080));
    EXPECT_EQ(toAppKit(other, primary), Rect(-1920, -20, 1920, 1200));
    EXPECT_EQ(toAccessibility(primary, primary), Rect(0, 0, 1920, 1080));
    EXPECT_EQ(toAccessibility(other, primary), Rect(-1920, -100, 1920, 1200));
    EXPECT_EQ(toAccessibility(RootRect{2000, 150, 300, 200}, primary), Rect(80, 50, 300, 200));
}

TEST(Coordinates, FramesComeBackAsRootPixelsWithRoundedEdges) {
    const RootRect primary{1920, 100, 1920, 1080};
    EXPECT_EQ(fromAccessibility(Rect(80, 50, 300, 200), primary), (RootRect{2000, 150, 300, 200}));
    // Thirds of 1600: the edges round, so neighbours meet without a seam.
    const RootRect origin{0, 0, 1600, 1000};
    RootRect first = fromAccessibility(Rect(0, 0, 1600.0 / 3, 1000), origin);
    RootRect second = fromAccessibility(Rect(1600.0 / 3, 0, 1600.0 / 3, 1000), origin);
    EXPECT_EQ(first, (RootRect{0, 0, 533, 1000}));
    EXPECT_EQ(second, (RootRect{533, 0, 534, 1000}));
}

} // namespace
} // namespace halvorin::x11
