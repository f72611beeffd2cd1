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

// The sizes of a common desk: 1920x1200 beside a 1280x1024 monitor.
class TwoDeskMonitors : public DesktopFixture, public ::testing::TestWithParam<WindowManagerKind> {
protected:
    void SetUp() override {
        DesktopSetup setup{GetParam(), true};
        setup.monitorSizes = {"1920x1200", "1280x1024"};
        start(setup);
    }
    void TearDown() override { stop(HasFailure()); }
};

// One user's sequence, each action right after the one before: the window
// lands on the second monitor and stays on it.
TEST_P(TwoDeskMonitors, DisplayMovesLandOnTheOtherMonitorExactly) {
    xcb_window_t clock = desktop->launch({"xclock", "-geometry", "200x200+100+100"});
    struct Step {
        WindowAction action;
        Rect expected; // root pixels, which are Accessibility space here
    };
    const Step steps[] = {
        {WindowAction::leftHalf, Rect(0, 0, 960, 1200)},     {WindowAction::nextDisplay, Rect(1920, 0, 640, 1024)},
        {WindowAction::rightHalf, Rect(2560, 0, 640, 1024)}, {WindowAction::maximize, Rect(1920, 0, 1280, 1024)},
        {WindowAction::leftHalf, Rect(1920, 0, 640, 1024)},  {WindowAction::previousDisplay, Rect(0, 0, 960, 1200)},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(::testing::Message() << step.action);
        auto target = WindowManager::shared().perform(step.action, windowFor(clock));
        ASSERT_TRUE(target);
        EXPECT_EQ(*target, step.expected);
        EXPECT_TRUE(frameBecomes(clock, step.expected));
    }
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, TwoDeskMonitors,
                         ::testing::Values(WindowManagerKind::openbox, WindowManagerKind::xfwm4), windowManagerName);

INSTANTIATE_TEST_SUITE_P(WindowManagers, TwoMonitors,
                         ::testing::Values(WindowManagerKind::openbox, WindowManagerKind::xfwm4), windowManagerName);

} // namespace
} // namespace halvorin::e2e
