// Shared edges: the edge-flag set, the neighbour test and how a neighbour follows a resize.
#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "core/LinkedEdges.h"

namespace halvorin {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using E = LinkedEdges;

// Spells out a set for failure messages, where the raw number would be hard to read. The empty set
// gives {} and right with top gives {right, top}.
std::string names(LinkedEdges e) {
    std::string out = "{";
    for (const auto& [flag, name] : {std::pair{E::right, "right"}, std::pair{E::left, "left"},
                                     std::pair{E::bottom, "bottom"}, std::pair{E::top, "top"}}) {
        if (e.contains(flag)) {
            // out starts with the opening brace, so a length above 1 means that a name is already
            // there and a comma is due.
            out += out.size() > 1 ? ", " : "";
            out += name;
        }
    }
    return out + "}";
}

// Each flag is its own bit, so right with top is 1 + 8 = 9, and adding bottom makes 13. Inserting
// bottom a second time must leave 13; adding numbers instead of setting bits would give 17.
TEST(LinkedEdges, SetOperations) {
    EXPECT_EQ(E::right.rawValue, 1);
    EXPECT_EQ(E::left.rawValue, 2);
    EXPECT_EQ(E::bottom.rawValue, 4);
    EXPECT_EQ(E::top.rawValue, 8);

    const LinkedEdges none;
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(none, (LinkedEdges{}));

    LinkedEdges set{E::right, E::top};
    EXPECT_EQ(set.rawValue, 9);
    EXPECT_FALSE(set.isEmpty());
    EXPECT_TRUE(set.contains(E::right));
    EXPECT_TRUE(set.contains(E::top));
    EXPECT_FALSE(set.contains(E::left));
    EXPECT_TRUE(set.contains(E::right | E::top));
    EXPECT_FALSE(set.contains(E::right | E::left)) << "membership needs every flag";
    // The empty set lacks no flag that could be asked for, so each set contains it. Code asking
    // whether an edge is shared must use isEmpty() for the empty case.
    EXPECT_TRUE(set.contains(none));

    EXPECT_EQ(set | E::left, (LinkedEdges{E::right, E::top, E::left}));
    EXPECT_EQ(set & (E::top | E::bottom), E::top);
    EXPECT_TRUE((set & E::bottom).isEmpty());

    set.insert(E::bottom);
    set.insert(E::bottom);
    EXPECT_EQ(set.rawValue, 13);
    set.remove(E::right);
    set.remove(E::left); // absent: no change
    EXPECT_EQ(set, (LinkedEdges{E::bottom, E::top}));
    set.remove(E::bottom | E::top);
    EXPECT_TRUE(set.isEmpty());
}

// A flag names the window's own edge: right means that the neighbour lies to the right. The facing
// edges may be apart or overlap by up to the tolerance, so 716 against 724 passes at 8 and fails
// at 7, and 720 against 711 overlaps by 9 and fails.
TEST(LinkedEdges, BetweenFindsTheEdgesANeighbourLiesAgainst) {
    struct Case {
        const char* what;
        Rect window, neighbor;
        double tolerance;
        LinkedEdges expected;
    };
    // Near edges are not enough: along the shared edge the frames must overlap by at least half
    // the smaller extent. With heights 900 and 400, a start at y 700 overlaps by 200 and passes,
    // while 700.5 leaves 199.5 and fails. Diagonal quarters meet at a corner with no overlap at
    // all.
    const std::vector<Case> cases{
        {"halves without a gap", {0, 25, 720, 875}, {720, 25, 720, 875}, 8, E::right},
        {"halves without a gap, other side", {720, 25, 720, 875}, {0, 25, 720, 875}, 8, E::left},
        {"halves with gap 8 and tolerance gap + 8", {8, 33, 708, 859}, {724, 33, 708, 859}, 16, E::right},
        {"halves with gap 8 and too small a tolerance", {8, 33, 708, 859}, {724, 33, 708, 859}, 7, {}},
        {"gap exactly the tolerance", {8, 33, 708, 859}, {724, 33, 708, 859}, 8, E::right},
        {"overlapping by 5", {0, 0, 720, 900}, {715, 0, 725, 900}, 8, E::right},
        {"overlapping by more than the tolerance", {0, 0, 720, 900}, {711, 0, 729, 900}, 8, {}},
        {"below", {0, 0, 1440, 450}, {0, 450, 1440, 450}, 8, E::bottom},
        {"above", {0, 450, 1440, 450}, {0, 0, 1440, 450}, 8, E::top},
        // Heights 900 and 400: the smaller is 400, so 200 of overlap is enough.
        {"vertical overlap exactly half the smaller height", {0, 0, 720, 900}, {720, 700, 720, 400}, 8, E::right},
        {"vertical overlap just under half", {0, 0, 720, 900}, {720, 700.5, 720, 400}, 8, {}},
        {"horizontal overlap exactly half the smaller width", {0, 0, 1000, 450}, {800, 450, 400, 450}, 8, E::bottom},
        {"diagonal quarters share no edge", {0, 0, 720, 450}, {720, 450, 720, 450}, 8, {}},
        {"quarter beside a full-height half", {0, 0, 720, 450}, {720, 0, 720, 900}, 8, E::right},
        {"full-height half beside a quarter", {720, 0, 720, 900}, {0, 450, 720, 450}, 8, E::left},
        {"a tiny area between touches on both sides",
         {0, 0, 4, 4},
         {0, 0, 4, 4},
         4,
         LinkedEdges{E::right, E::left, E::bottom, E::top}},
        {"negative sizes are standardised", {720, 900, -720, -900}, {1440, 0, -720, 900}, 8, E::right},
        {"far apart", {0, 0, 100, 100}, {500, 500, 100, 100}, 8, {}},
        {"NaN tolerance", {0, 25, 720, 875}, {720, 25, 720, 875}, kNaN, {}},
        {"null neighbour", {0, 25, 720, 875}, Rect::null(), 1e9, {}},
    };
    for (const Case& c : cases) {
        const LinkedEdges got = LinkedEdges::between(c.window, c.neighbor, c.tolerance);
        EXPECT_EQ(got, c.expected) << c.what << ": got " << names(got) << ", expected " << names(c.expected);
    }
}

TEST(LinkedEdges, AFrameWithANaNTouchesNothing) {
    // A window resting on the neighbour below: the bottom edge is shared, and
    // a NaN in any component of either frame must take that away, even in
    // components the bottom-edge test never reads.
    const Rect window{0, 0, 1440, 450};
    const Rect neighbor{0, 450, 1440, 450};
    // Makes sure that the edge is shared before a NaN goes in, so an empty set below can be put
    // down to the NaN.
    ASSERT_EQ(LinkedEdges::between(window, neighbor, 8), E::bottom);
    for (int component = 0; component < 4; ++component) {
        for (const bool inWindow : {true, false}) {
            // Fresh copies on each pass keep it to one NaN at a time, in 4 components of 2 frames.
            Rect w = window;
            Rect n = neighbor;
            // A reference, so writing the NaN through parts changes w or n itself and not a
            // further copy.
            Rect& bad = inWindow ? w : n;
            double* parts[] = {&bad.origin.x, &bad.origin.y, &bad.size.width, &bad.size.height};
            *parts[component] = kNaN;
            EXPECT_TRUE(LinkedEdges::between(w, n, 8).isEmpty())
                << (inWindow ? "window " : "neighbour ") << "component " << component;
        }
    }
}

// The neighbour's touching edge moves with the window's and its far edge stays put. When the
// window's right edge goes from 720 to 700, the neighbour's left edge also goes to 700, its right
// edge stays at 1440 and its width grows from 720 to 740.
TEST(LinkedEdges, FollowMovesOnlyTheTouchingEdges) {
    struct Case {
        const char* what;
        LinkedEdges edges;
        // Both start frames are from before the resize; the expected frame is worked out from them
        // and the resized frame.
        Rect resized, resizedStart, neighborStart;
        Rect expected;
    };
    // In the first squeezed row the window's left edge moves by -820, which would put the
    // neighbour's right edge at -100; it keeps x 0 and a width of 1 instead. In the second the
    // neighbour's top follows the window to y 2000, past its old bottom at 900, and its height
    // stops at 1. A move to 720.5 leaves a frame from 720.5 to 1440, which rounds out to 720.
    const std::vector<Case> cases{
        {"right edge pulled in", E::right, {0, 0, 700, 900}, {0, 0, 720, 900}, {720, 0, 720, 900}, {700, 0, 740, 900}},
        {"left edge pushed right", E::left, {760, 0, 680, 900}, {720, 0, 720, 900}, {0, 0, 720, 900}, {0, 0, 760, 900}},
        {"bottom edge pulled down",
         E::bottom,
         {0, 0, 1440, 500},
         {0, 0, 1440, 450},
         {0, 450, 1440, 450},
         {0, 500, 1440, 400}},
        {"top edge pulled up", E::top, {0, 400, 1440, 500}, {0, 450, 1440, 450}, {0, 0, 1440, 450}, {0, 0, 1440, 400}},
        {"two edges at once",
         LinkedEdges{E::right, E::bottom},
         {0, 0, 800, 500},
         {0, 0, 720, 450},
         {720, 450, 720, 450},
         {800, 500, 640, 400}},
        {"unlinked edges of the window do not matter",
         E::right,
         {-100, -100, 800, 1000},
         {0, 0, 720, 900},
         {720, 0, 720, 900},
         {700, 0, 740, 900}},
        {"squeezed past its far edge keeps one point of width",
         E::left,
         {-100, 0, 1540, 900},
         {720, 0, 720, 900},
         {0, 0, 720, 900},
         {0, 0, 1, 900}},
        {"squeezed past its far edge keeps one point of height",
         E::bottom,
         {0, 0, 1440, 2000},
         {0, 0, 1440, 450},
         {0, 450, 1440, 450},
         {0, 2000, 1440, 1}},
        {"a half-point move grows outwards",
         E::right,
         {0, 0, 720.5, 900},
         {0, 0, 720, 900},
         {720, 0, 720, 900},
         {720, 0, 720, 900}},
        {"empty set: the start frame made integral",
         {},
         {0, 0, 100, 100},
         {0, 0, 500, 500},
         {10.5, 20.5, 100, 100},
         {10, 20, 101, 101}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.edges.follow(c.resized, c.resizedStart, c.neighborStart), c.expected) << c.what;
    }
    // Frames nobody can place come back null.
    EXPECT_TRUE(E::right.follow({kNaN, 0, 700, 900}, {0, 0, 720, 900}, {720, 0, 720, 900}).isNull());
    // The one-point floor must not turn an unknown width into a real one.
    EXPECT_TRUE(E::right.follow({0, 0, 700, 900}, {0, 0, 720, 900}, {720, 0, kNaN, 900}).isNull());
    // No edge moves here, yet a null start frame has to stay null and not become a real frame on
    // the way through rounding.
    EXPECT_TRUE(LinkedEdges{}.follow({}, {}, Rect::null()).isNull());
}

} // namespace
} // namespace halvorin
