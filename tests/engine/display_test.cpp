// Display functions and the window-list cache on staged displays.
#include "engine/Display.h"
#include "engine/WindowList.h"
#include "support/EngineFixture.h"

namespace halvorin {
namespace {

using test::EngineFixture;

// Two displays side by side: a 1440×900 primary with a menu bar and a dock
// at its bottom, and a 1920×1080 display to its right whose top is 180
// points higher, with a menu bar only.
class TwoDisplays : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        left = desktop.screens().addWithMenuBar(Rect(0, 0, 1440, 900), 25, sim::DockInsets{0, 70, 0});
        right = desktop.screens().addWithMenuBar(Rect(1440, 0, 1920, 1080), 25);
    }
    platform::Screen left, right;
};

TEST_F(TwoDisplays, FlipConvertsBothWaysAgainstThePrimaryHeight) {
    struct Case {
        Rect appKit;
        Rect ax;
    };
    const Case cases[] = {
        {Rect(0, 0, 1440, 875), Rect(0, 25, 1440, 875)},
        {left.visibleFrame, Rect(0, 25, 1440, 805)}, // menu bar above, dock below
        {right.frame, Rect(1440, -180, 1920, 1080)}, // taller display reaches above the primary
        {right.visibleFrame, Rect(1440, -155, 1920, 1055)},
        {Rect(100, 900, 200, 100), Rect(100, -100, 200, 100)}, // a display placed above the primary
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Display::flip(c.appKit), c.ax) << c.appKit;
        EXPECT_EQ(Display::flip(c.ax), c.appKit) << "inverse of " << c.ax;
    }
}

TEST_F(TwoDisplays, BestForAXPicksTheLargestOverlapAndBreaksTiesTowardsTheEarlier) {
    struct Case {
        Rect window;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {Rect(840, 100, 1000, 500), left.id},   // 600 on the left, 400 on the right
        {Rect(1040, 100, 1000, 500), right.id}, // 400 and 600
        {Rect(1240, 100, 400, 500), left.id},   // exactly equal overlaps
        {Rect(1500, -150, 300, 100), right.id}, // only the taller display reaches there
    };
    for (const auto& c : cases) {
        auto best = Display::bestForAX(c.window);
        ASSERT_TRUE(best) << c.window;
        EXPECT_EQ(best->id, c.expected) << c.window;
    }
}

TEST_F(TwoDisplays, BestForAXFallsBackToTheMainDisplayOffAllDisplays) {
    desktop.screens().setMain(right.id);
    auto best = Display::bestForAX(Rect(-5000, -5000, 100, 100));
    ASSERT_TRUE(best);
    EXPECT_EQ(best->id, right.id);
}

TEST_F(TwoDisplays, ContainingCocoaPointIncludesEdgesAndPrefersTheEarlierDisplay) {
    struct Case {
        Point p;
        std::optional<std::uint32_t> expected;
    };
    const Case cases[] = {
        {{720, 450}, left.id},       {{1440, 450}, left.id}, // the shared edge belongs to the earlier display
        {{1441, 450}, right.id},     {{3360, 1080}, right.id},
        {{1000, 950}, std::nullopt}, // above the primary, beside nothing
        {{-1, 0}, std::nullopt},
    };
    for (const auto& c : cases) {
        auto found = Display::containingCocoaPoint(c.p);
        ASSERT_EQ(found.has_value(), c.expected.has_value()) << c.p;
        if (found) {
            EXPECT_EQ(found->id, *c.expected) << c.p;
        }
    }
}

TEST_F(EngineFixture, DisplayFunctionsWithoutDisplays) {
    EXPECT_EQ(Display::flip(Rect(0, 0, 100, 50)), Rect(0, -50, 100, 50));
    EXPECT_FALSE(Display::bestForAX(Rect(0, 0, 100, 100)));
    EXPECT_FALSE(Display::containingCocoaPoint({0, 0}));
}

TEST_F(EngineFixture, BestForAXWithAPrimaryThatIsNotFirstInSpace) {
    // The primary sits to the right of a second display at negative x.
    auto primary = desktop.screens().addWithMenuBar(Rect(0, 0, 1440, 900), 25);
    auto leftOfIt = desktop.screens().addWithMenuBar(Rect(-1280, 100, 1280, 800), 0);
    auto best = Display::bestForAX(Rect(-1000, 300, 400, 300));
    ASSERT_TRUE(best);
    EXPECT_EQ(best->id, leftOfIt.id);
    EXPECT_EQ(Display::flip(leftOfIt.frame), Rect(-1280, 0, 1280, 800));
    EXPECT_EQ(Display::bestForAX(Rect(10, 30, 100, 100))->id, primary.id);
}

TEST_F(TwoDisplays, WindowListIsTakenAtMostOncePerLifetime) {
    auto& server = desktop.windowServer();
    addApp(10, "Editor");
    desktop.addWindow(10, Rect(0, 25, 500, 400), "one");

    // The first call takes a list even though the clock is still at zero.
    EXPECT_EQ(WindowList::onScreen().size(), 1u);
    EXPECT_EQ(server.callCount(), 1);

    desktop.addWindow(10, Rect(100, 100, 500, 400), "two");
    advance(0.1);
    EXPECT_EQ(WindowList::onScreen().size(), 1u) << "0.1 s later the cached list is reused";
    EXPECT_EQ(server.callCount(), 1);
    advance(0.03);
    EXPECT_EQ(WindowList::onScreen().size(), 2u) << "after 0.13 s a new list is taken";
    EXPECT_EQ(server.callCount(), 2);
}

TEST_F(EngineFixture, WindowListFailureCachesAnEmptyList) {
    addStandardScreen();
    addApp(10);
    desktop.addWindow(10, Rect(0, 25, 500, 400));
    desktop.windowServer().setFails(true);
    EXPECT_TRUE(WindowList::onScreen().empty());
    desktop.windowServer().setFails(false);
    advance(0.05);
    EXPECT_TRUE(WindowList::onScreen().empty());
    advance(0.1);
    EXPECT_EQ(WindowList::onScreen().size(), 1u);
}

} // namespace
} // namespace halvorin
