// Rectangle arithmetic: the Core Graphics rules that every frame computation depends on.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <vector>

#include "core/Rect.h"

namespace halvorin {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// NaN is unequal to itself, so a result that contains it has to be checked with isnan or isFinite,
// not by equality.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Labels a failure in tables whose rows have no description, and gives the printing test its text.
std::string printed(const Rect& r) {
    std::ostringstream os;
    os << r;
    return os.str();
}

// The null rectangle sits at infinity with zero size. It counts as empty, but an ordinary
// rectangle of zero width is empty without being null, so code that needs to know whether there is
// a rectangle must ask isNull().
TEST(Rect, NullAndEmptyAreDistinct) {
    const Rect null = Rect::null();
    EXPECT_TRUE(null.isNull());
    EXPECT_TRUE(null.isEmpty());
    EXPECT_FALSE(null.isFinite());
    EXPECT_EQ(null.origin.x, kInf);
    EXPECT_EQ(null.origin.y, kInf);
    EXPECT_EQ(null.size, (Size{0, 0}));
    EXPECT_EQ(null.width(), 0);
    EXPECT_EQ(null.minX(), kInf);

    const Rect zeroWidth{10, 10, 0, 50};
    EXPECT_FALSE(zeroWidth.isNull());
    EXPECT_TRUE(zeroWidth.isEmpty());
    EXPECT_TRUE(zeroWidth.isFinite());

    EXPECT_FALSE(Rect::zero().isNull());
    EXPECT_TRUE(Rect::zero().isEmpty());
    EXPECT_FALSE((Rect{0, 0, 1, 1}).isEmpty());
    // A finite origin and size whose far edge overflows cannot be placed either.
    EXPECT_FALSE((Rect{1e308, 0, 1e308, 1}).isFinite());
    EXPECT_FALSE((Rect{0, 0, kNaN, 1}).isFinite());
}

// The readers treat a negative size as a rectangle drawn from its far edge. For {110, 70, -100,
// -50} the left edge is 110 - 100 = 10, the top 70 - 50 = 20, and the width reads as 100.
TEST(Rect, ReadsComeFromTheStandardisedRectangle) {
    struct Case {
        Rect r;
        double minX, minY, maxX, maxY, midX, midY, width, height;
    };
    const std::vector<Case> cases{
        {{10, 20, 100, 50}, 10, 20, 110, 70, 60, 45, 100, 50},
        {{110, 20, -100, 50}, 10, 20, 110, 70, 60, 45, 100, 50},
        {{110, 70, -100, -50}, 10, 20, 110, 70, 60, 45, 100, 50},
        {{-5.5, -1, 3, 0}, -5.5, -1, -2.5, -1, -4, -1, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(printed(c.r));
        EXPECT_EQ(c.r.minX(), c.minX);
        EXPECT_EQ(c.r.minY(), c.minY);
        EXPECT_EQ(c.r.maxX(), c.maxX);
        EXPECT_EQ(c.r.maxY(), c.maxY);
        EXPECT_EQ(c.r.midX(), c.midX);
        EXPECT_EQ(c.r.midY(), c.midY);
        EXPECT_EQ(c.r.width(), c.width);
        EXPECT_EQ(c.r.height(), c.height);
    }
    EXPECT_EQ((Rect{110, 70, -100, -50}).standardized(), (Rect{10, 20, 100, 50}));
    // Standardising must keep the null marker, or later checks with isNull() would miss it.
    EXPECT_TRUE(Rect::null().standardized().isNull());
}

// Each size shrinks by twice the inset: 1440 - 2 * 4 = 1432. A width of 100 inset by 50 becomes 0
// and is kept, while 50.5 gives -1 and therefore null.
TEST(Rect, InsetMovesEachEdgeAndGivesNullWhenASizeGoesNegative) {
    struct Case {
        const char* what;
        Rect r;
        double dx, dy;
        Rect expected;
    };
    const Rect null = Rect::null();
    // Growing null by 10 would give a width of 20 by arithmetic alone, so null has to be kept
    // explicitly. A NaN size also needs care, because the test "less than zero" is false for NaN.
    const std::vector<Case> cases{
        {"plain", {0, 25, 1440, 875}, 4, 4, {4, 29, 1432, 867}},
        {"separate dx and dy", {0, 0, 100, 50}, 10, 5, {10, 5, 80, 40}},
        {"negative width is standardised first", {100, 0, -100, 50}, 10, 5, {10, 5, 80, 40}},
        {"negative inset grows", {10, 10, 10, 10}, -5, -5, {5, 5, 20, 20}},
        {"inset to exactly zero size is not null", {0, 0, 100, 50}, 50, 25, {50, 25, 0, 0}},
        {"width just below zero", {0, 0, 100, 500}, 50.5, 0, null},
        {"height just below zero", {0, 0, 500, 100}, 0, 50.5, null},
        {"null stays null", null, 1, 1, null},
        {"null stays null when grown", null, -10, -10, null},
        {"NaN inset", {0, 0, 100, 100}, kNaN, 0, null},
        {"infinite inset", {0, 0, 100, 100}, kInf, kInf, null},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Rect got = c.r.insetBy(c.dx, c.dy);
        if (c.expected.isNull()) {
            EXPECT_TRUE(got.isNull()) << got;
        } else {
            EXPECT_EQ(got, c.expected);
        }
    }
}

// The near edges are rounded down and the far edges up, and the size is the difference. For y
// 162.5 and height 600 the far edge is 762.5, so the result runs from 162 to 763, a height of 601.
// Rounding the height by itself would give 600 and cut off part of the rectangle.
TEST(Rect, IntegralGrowsOutwardsAndNeverRoundsToNearest) {
    struct Case {
        const char* what;
        Rect r;
        Rect expected;
    };
    const std::vector<Case> cases{
        {"already whole", {8, 33, 708, 859}, {8, 33, 708, 859}},
        {"half-point origin grows by one", {320, 162.5, 800, 600}, {320, 162, 800, 601}},
        {"tiny fractions still grow", {0.01, 0.99, 9.98, 8.02}, {0, 0, 10, 10}},
        {"a fraction of a third", {8, 33, 469.3333333333333, 859}, {8, 33, 470, 859}},
        {"negative coordinates round down", {-0.5, -1.5, 1, 1}, {-1, -2, 2, 2}},
        {"negative size is standardised", {10.5, 10.5, -5, -5}, {5, 5, 6, 6}},
        {"zero size at a fraction grows to a point", {0.5, 0.5, 0, 0}, {0, 0, 1, 1}},
        {"zero size at a whole point stays empty", {3, 4, 0, 0}, {3, 4, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.r.integral(), c.expected);
    }
}

// At 1e300 a double cannot hold the added 1, so both edges are the same number and the size comes
// out as 0.
TEST(Rect, IntegralOfNonFiniteInputIsDefined) {
    EXPECT_TRUE(Rect::null().integral().isNull());
    // Beyond the range of any integer: floor and ceil leave these alone
    // instead of converting them.
    EXPECT_EQ((Rect{1e300, -1e300, 1, 1}).integral(), (Rect{1e300, -1e300, 0, 0}));
    // The far edge stays infinite under rounding up, so the width does too, while the origin is
    // still rounded down to 0.
    const Rect infinite = Rect{0.5, 0.5, kInf, 1}.integral();
    EXPECT_EQ(infinite.origin.x, 0);
    EXPECT_EQ(infinite.size.width, kInf);
    EXPECT_FALSE(infinite.isFinite());
    const Rect nan = Rect{kNaN, 0, 1, 1}.integral();
    EXPECT_TRUE(std::isnan(nan.origin.x));
    EXPECT_FALSE(nan.isFinite());
}

// The result runs from the larger near edge to the smaller far edge. Rectangles that just touch
// give zero width or height at the shared edge, not null, so callers that need an area must check
// isEmpty() too.
TEST(Rect, IntersectionIsNullOnlyWhenTheRectanglesDoNotMeet) {
    struct Case {
        const char* what;
        Rect a, b;
        Rect expected; // null when they do not meet
    };
    const Rect null = Rect::null();
    const std::vector<Case> cases{
        {"overlap", {0, 0, 100, 100}, {50, 60, 100, 100}, {50, 60, 50, 40}},
        {"contained", {0, 0, 100, 100}, {10, 10, 5, 5}, {10, 10, 5, 5}},
        {"touching vertical edges", {0, 0, 720, 900}, {720, 0, 720, 900}, {720, 0, 0, 900}},
        {"touching corners", {0, 0, 10, 10}, {10, 10, 10, 10}, {10, 10, 0, 0}},
        {"apart", {0, 0, 10, 10}, {10.5, 0, 10, 10}, null},
        {"apart vertically only", {0, 0, 10, 10}, {0, 11, 10, 10}, null},
        {"negative sizes are standardised", {100, 100, -100, -100}, {150, 150, -100, -100}, {50, 50, 50, 50}},
        {"null operand", null, {0, 0, 10, 10}, null},
        {"NaN operand", {kNaN, 0, 10, 10}, {0, 0, 10, 10}, null},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Tries both orders, since the result must not depend on which operand comes first. That
        // matters for NaN, where std::max and std::min return a different operand when their
        // arguments are swapped.
        for (const auto& [first, second] : {std::pair{c.a, c.b}, std::pair{c.b, c.a}}) {
            const Rect got = first.intersection(second);
            if (c.expected.isNull()) {
                EXPECT_TRUE(got.isNull()) << got;
                EXPECT_FALSE(first.intersects(second));
            } else {
                EXPECT_EQ(got, c.expected);
                // intersects() has to agree with intersection(), so touching edges count as
                // meeting here as well.
                EXPECT_TRUE(first.intersects(second));
            }
        }
    }
}

// A union covers the gap between its operands: edges 0 to 10 and 20 to 25 give a width of 25. Null
// adds nothing to a union, so it can serve as the starting value when several rectangles are
// joined.
TEST(Rect, UnionOffsetAndContainment) {
    const Rect null = Rect::null();
    EXPECT_EQ((Rect{0, 0, 10, 10}).unionWith({20, 30, 5, 5}), (Rect{0, 0, 25, 35}));
    EXPECT_EQ(null.unionWith({1, 2, 3, 4}), (Rect{1, 2, 3, 4}));
    EXPECT_EQ((Rect{4, 6, -3, -4}).unionWith(null), (Rect{1, 2, 3, 4}));
    EXPECT_TRUE(null.unionWith(null).isNull());

    // The rectangle is standardised before it is moved: x 10 with width -5 starts at 5, and the
    // offset of 1 makes it 6.
    EXPECT_EQ((Rect{10, 10, -5, 5}).offsetBy(1, -1), (Rect{6, 9, 5, 5}));
    EXPECT_TRUE(null.offsetBy(5, 5).isNull());

    struct Case {
        Point p;
        bool inside;
    };
    // Near edges belong to the rectangle and far edges do not, so a point on the border between
    // two adjacent rectangles lies in just one of them.
    const Rect r{0, 0, 100, 50};
    const std::vector<Case> cases{
        {{0, 0}, true},    {{99.5, 49.5}, true}, {{100, 10}, false}, // the far edges are outside
        {{10, 50}, false}, {{-0.1, 10}, false},  {{kNaN, 10}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(r.contains(c.p), c.inside) << c.p;
    }
    // Null has its origin at infinity, so this point equals its near corner, but with zero size
    // the far edge is there too and excludes it.
    EXPECT_FALSE(null.contains({kInf, kInf}));
}

// Components are printed with the fewest digits that read back as the same double. The sum 0.1 +
// 0.2 therefore shows its last digits, where a stream's default six digits would print 0.3 and
// hide the difference.
TEST(Rect, PrintsShortestExactComponents) {
    struct Case {
        Rect r;
        const char* text;
    };
    const std::vector<Case> cases{
        {{8, 33, 708, 859}, "(8, 33, 708, 859)"},
        {{-0.5, 162.5, 0.1 + 0.2, 0}, "(-0.5, 162.5, 0.30000000000000004, 0)"},
        {Rect::null(), "(inf, inf, 0, 0)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(printed(c.r), c.text);
    }
    std::ostringstream os;
    os << Point{1.5, -2} << ' ' << Size{3, 4};
    EXPECT_EQ(os.str(), "(1.5, -2) (3, 4)");
}

} // namespace
} // namespace halvorin
