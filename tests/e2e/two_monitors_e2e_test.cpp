// Two monitors of different sizes (a nested Xephyr with Xinerama): their
// frames and visible frames, and windows carried between them.
#include "core/Geometry.h"
#include "e2e/support/DesktopFixture.h"
#include "engine/Display.h"
#include "engine/WindowManager.h"

namespace halvorin::e2e {
namespace {

class TwoMonitors : public DesktopFixture, public ::testing::TestWithParam<WindowManagerKind> {
protected:
    void SetUp() override { start({GetParam(), true}); }
    void TearDown() override { stop(HasFailure()); }
};

// Root layout: 1000x700 at (0,0) and 800x600 at (1000,0); the primary is the first.
TEST_P(TwoMonitors, VisibleFramesFollowEachMonitorAndItsStruts) {
    auto screens = platform::screens().screens();
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0].frame, Rect(0, 0, 1000, 700));
    EXPECT_EQ(screens[0].visibleFrame, Rect(0, 0, 1000, 700));
    // AppKit: y up from the primary's bottom; the smaller monitor's bottom
    // is 100 above it.
    EXPECT_EQ(screens[1].frame, Rect(1000, 100, 800, 600));
    EXPECT_EQ(screens[1].visibleFrame, Rect(1000, 100, 800, 600));
    EXPECT_NE(screens[0].id, screens[1].id);

    // A top strut over the second monitor only.
    xcb_window_t dock = probe().createDock(Rect(1000, 0, 800, 24), {0, 0, 24, 0, 0, 0, 0, 0, 1000, 1799, 0, 0}, 0);
    ASSERT_TRUE(probe().waitFor(
        [&] {
            auto list = probe().clientList();
            return std::find(list.begin(), list.end(), dock) != list.end();
        },
        kXTimeout));
    desktop->platform().sync();
    screens = platform::screens().screens();
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0].visibleFrame, Rect(0, 0, 1000, 700));
    EXPECT_EQ(screens[1].visibleFrame, Rect(1000, 100, 800, 576));
}

TEST_P(TwoMonitors, NextAndPreviousDisplayCarryAWindowScaled) {
    xcb_window_t clock = desktop->launch({"xclock", "-geometry", "200x200+100+100"});
    const Rect first(0, 0, 1000, 700), second(1000, 0, 800, 600); // visible frames, Accessibility space
    auto start = probe().outerFrame(clock);
    ASSERT_TRUE(start);

    auto there = WindowManager::shared().perform(WindowAction::nextDisplay, windowFor(clock));
    ASSERT_TRUE(there);
    EXPECT_EQ(*there, Geometry::map(*start, first, second));
    EXPECT_TRUE(frameBecomes(clock, *there));

    auto back = WindowManager::shared().perform(WindowAction::previousDisplay, windowFor(clock));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, Geometry::map(*there, second, first));
    EXPECT_TRUE(frameBecomes(clock, *back));

    // Wrapping: previous from the first monitor is the last one.
    auto wrapped = WindowManager::shared().perform(WindowAction::previousDisplay, windowFor(clock));
    ASSERT_TRUE(wrapped);
    EXPECT_EQ(*wrapped, Geometry::map(*back, first, second));
    EXPECT_TRUE(frameBecomes(clock, *wrapped));
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, TwoMonitors,
                         ::testing::Values(WindowManagerKind::openbox, WindowManagerKind::xfwm4), windowManagerName);

} // namespace
} // namespace halvorin::e2e
