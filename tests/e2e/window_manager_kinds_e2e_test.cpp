// Windows land where asked whatever draws their frame and whatever the window
// manager offers: a GTK 3 header-bar window with its invisible shadow on a
// composited xfwm4, fluxbox's own toolbar, awesome without
// _NET_MOVERESIZE_WINDOW, i3 without frame extents or a work area, and a
// window that takes no focus.
#include "e2e/support/DesktopFixture.h"
#include "e2e/support/Screenshot.h"
#include "engine/WindowManager.h"

#include <xcb/xcb.h>

#include <cmath>

namespace halvorin::e2e {
namespace {

// Root pixels of a 1920x1200 screen with a 40 px panel along its top.
constexpr int kWidth = 1920, kHeight = 1200, kPanel = 40;

// Waits until the window's visible frame (what the user sees) is `expected`.
::testing::AssertionResult visibleBecomes(XProbe& probe, xcb_window_t window, const Rect& expected) {
    std::optional<Rect> seen;
    if (probe.waitFor([&] { return (seen = probe.visibleFrame(window)) == expected; }, kXTimeout))
        return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure()
                   << "expected the visible frame " << expected << ", the X server shows ";
    if (seen) return failure << *seen;
    return failure << "no window";
}

// One action from a fresh window manager, so that no row counts as a
// repeat of the one before.
std::optional<Rect> performFresh(WindowAction action, const AXWindowRef& window) {
    resetSharedInstances();
    return WindowManager::shared().perform(action, window);
}

class HeaderBarWindow : public DesktopFixture, public ::testing::Test {
protected:
    void SetUp() override {
        DesktopSetup setup{WindowManagerKind::xfwm4};
        setup.monitorSizes = {"1920x1200"};
        setup.compositing = true;
        start(setup);
        if (HasFatalFailure()) return;
        probe().createDock(Rect(0, 0, kWidth, kPanel), {0, 0, kPanel, 0, 0, 0, 0, 0, 0, kWidth - 1, 0, 0}, 0);
        demo = desktop->launch({"gtk3-demo"});
        // GTK draws its shadow once it sees the compositor.
        ASSERT_TRUE(probe().waitFor([&] { return margins().has_value(); }, kXTimeout)) << probe().describe();
        desktop->platform().sync();
    }
    void TearDown() override { stop(HasFailure()); }

    // The window's _GTK_FRAME_EXTENTS (left, right, top, bottom).
    std::optional<std::vector<std::uint32_t>> margins() {
        xcb_connection_t* c = probe().connection();
        auto cookie = xcb_get_property(c, 0, demo, probe().atom("_GTK_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 0, 4);
        auto* reply = xcb_get_property_reply(c, cookie, nullptr);
        if (!reply) return std::nullopt;
        std::optional<std::vector<std::uint32_t>> out;
        if (reply->format == 32 && xcb_get_property_value_length(reply) == 16) {
            auto* data = static_cast<std::uint32_t*>(xcb_get_property_value(reply));
            out = std::vector<std::uint32_t>(data, data + 4);
        }
        std::free(reply);
        return out;
    }

    xcb_window_t demo = XCB_WINDOW_NONE;
};

TEST_F(HeaderBarWindow, LandsWithItsVisibleFrameAndReadsBackAsIt) {
    auto shadow = margins();
    ASSERT_TRUE(shadow);
    ASSERT_NE(*shadow, (std::vector<std::uint32_t>{0, 0, 0, 0})) << "the window draws no shadow to leave out";
    const Rect usable(0, kPanel, kWidth, kHeight - kPanel);
    struct Case {
        WindowAction action;
        std::optional<Rect> expected; // none: the size stays
    };
    const Case cases[] = {
        {WindowAction::leftHalf, Rect(0, kPanel, 960, 1160)},
        {WindowAction::rightHalf, Rect(960, kPanel, 960, 1160)},
        {WindowAction::maximize, usable},
        {WindowAction::topLeft, Rect(0, kPanel, 960, 580)},
        {WindowAction::center, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.action);
        auto before = probe().visibleFrame(demo);
        ASSERT_TRUE(before);
        auto target = performFresh(c.action, windowFor(demo));
        ASSERT_TRUE(target);
        if (c.expected) EXPECT_EQ(*target, *c.expected);
        else EXPECT_EQ(target->size, before->size);
        EXPECT_TRUE(visibleBecomes(probe(), demo, *target));
        // What the program reads is what it asked for, shadow left out.
        EXPECT_EQ(windowFor(demo)->readFrame(), *target);
        if (c.action == WindowAction::leftHalf) {
            const Rect screen(0, 0, kWidth, kHeight);
            settleScreen(probe(), screen);
            saveScreenshot(probe(), screen, HALVORIN_RENDER_DIR, "header-bar-left-half-xfwm4.png");
        }
    }
}

// GTK takes its shadow off while maximised and puts it back after the
// window manager has given the state up.
TEST_F(HeaderBarWindow, LandsExactlyWhenItWasMaximisedByTheWindowManager) {
    probe().addState(demo, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
    ASSERT_TRUE(probe().waitFor([&] { return margins() == std::vector<std::uint32_t>{0, 0, 0, 0}; }, kXTimeout));
    desktop->platform().sync();

    auto target = performFresh(WindowAction::leftHalf, windowFor(demo));
    ASSERT_TRUE(target);
    EXPECT_EQ(*target, Rect(0, kPanel, 960, 1160));
    // Measured once the shadow is back, the window is where it was asked.
    EXPECT_TRUE(probe().waitFor([&] { return margins() != std::vector<std::uint32_t>{0, 0, 0, 0}; }, kXTimeout));
    EXPECT_TRUE(visibleBecomes(probe(), demo, Rect(0, kPanel, 960, 1160)));
    EXPECT_FALSE(probe().hasState(demo, "_NET_WM_STATE_MAXIMIZED_VERT"));
}

// fluxbox's toolbar has no strut window: only the work area tells of it.
class FluxboxToolbar : public DesktopFixture, public ::testing::Test {
protected:
    void SetUp() override {
        DesktopSetup setup{WindowManagerKind::fluxbox};
        setup.monitorSizes = {"1920x1200"};
        start(setup);
    }
    void TearDown() override { stop(HasFailure()); }
};

TEST_F(FluxboxToolbar, TilesStopAtTheToolbar) {
    xcb_window_t clock = desktop->launch({"xclock", "-geometry", "200x200+300+200"});
    // The toolbar along the bottom edge, as the work area has it.
    std::optional<std::vector<std::uint32_t>> area;
    auto workArea = [&] {
        xcb_connection_t* c = probe().connection();
        auto* reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, probe().root(), probe().atom("_NET_WORKAREA"), XCB_ATOM_CARDINAL, 0, 4), nullptr);
        std::optional<std::vector<std::uint32_t>> out;
        if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 16) {
            auto* data = static_cast<std::uint32_t*>(xcb_get_property_value(reply));
            out = std::vector<std::uint32_t>(data, data + 4);
        }
        std::free(reply);
        return out;
    };
    ASSERT_TRUE(probe().waitFor([&] { return (area = workArea()) && (*area)[3] < kHeight; }, kXTimeout));
    const int toolbarTop = static_cast<int>((*area)[1] + (*area)[3]);
    desktop->platform().sync();

    auto screens = platform::screens().screens();
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_EQ(screens[0].visibleFrame, Rect(0, kHeight - toolbarTop, kWidth, toolbarTop));

    for (WindowAction action : {WindowAction::leftHalf, WindowAction::bottomHalf, WindowAction::maximize}) {
        SCOPED_TRACE(::testing::Message() << action);
        auto target = performFresh(action, windowFor(clock));
        ASSERT_TRUE(target);
        EXPECT_EQ(target->maxY(), toolbarTop);
        EXPECT_TRUE(frameBecomes(clock, *target));
        if (action == WindowAction::bottomHalf) {
            const Rect screen(0, 0, kWidth, kHeight);
            settleScreen(probe(), screen);
            saveScreenshot(probe(), screen, HALVORIN_RENDER_DIR, "bottom-half-above-the-toolbar-fluxbox.png");
        }
    }
}

// awesome takes no _NET_MOVERESIZE_WINDOW: a window's own ConfigureWindow
// request moves it.
class Awesome : public DesktopFixture, public ::testing::Test {
protected:
    void SetUp() override {
        DesktopSetup setup{WindowManagerKind::awesome};
        setup.monitorSizes = {"1920x1200"};
        start(setup);
    }
    void TearDown() override { stop(HasFailure()); }
};

TEST_F(Awesome, MovesAWindowExactly) {
    ASSERT_FALSE(probe().supported("_NET_MOVERESIZE_WINDOW"));
    EXPECT_TRUE(platform::accessibility().isProcessTrusted(false));
    xcb_window_t clock = desktop->launch({"xclock", "-geometry", "200x200+300+200"});
    auto screens = platform::screens().screens();
    ASSERT_EQ(screens.size(), 1u);
    // Accessibility space is root pixels here: one monitor at the origin.
    const Rect visible(screens[0].visibleFrame.minX(), kHeight - screens[0].visibleFrame.maxY(),
                       screens[0].visibleFrame.width(), screens[0].visibleFrame.height());
    for (WindowAction action : {WindowAction::leftHalf, WindowAction::topRight, WindowAction::center}) {
        SCOPED_TRACE(::testing::Message() << action);
        auto target = performFresh(action, windowFor(clock));
        ASSERT_TRUE(target);
        EXPECT_EQ(visible.intersection(*target), *target);
        EXPECT_TRUE(frameBecomes(clock, *target));
    }

    // A window that keeps Static gravity (as some toolkits' windows do):
    // its own request is read as the client's place, not the frame's.
    constexpr std::uint32_t kStaticGravity = 10;
    const xcb_window_t still = probe().createWindow(Rect(500, 300, 300, 200), static_cast<std::uint32_t>(::getpid()),
                                                    Size{50, 50}, Size{}, Size{}, kStaticGravity);
    ASSERT_TRUE(probe().waitFor([&] { return probe().wmState(still) == 1u && probe().viewable(still); }, kXTimeout));
    for (WindowAction action : {WindowAction::leftHalf, WindowAction::bottomRight, WindowAction::center,
                                WindowAction::topHalf, WindowAction::rightHalf}) {
        SCOPED_TRACE(::testing::Message() << "Static gravity, " << action);
        auto target = performFresh(action, windowFor(still));
        ASSERT_TRUE(target);
        EXPECT_TRUE(frameBecomes(still, *target));
    }

    // Without published extents the frame is what the parent adds around
    // the client: the same frame.
    auto published = probe().outerFrame(clock);
    ASSERT_TRUE(published);
    xcb_delete_property(probe().connection(), clock, probe().atom("_NET_FRAME_EXTENTS"));
    probe().sync();
    EXPECT_EQ(windowFor(clock)->readFrame(), *published);
}

// awesome keeps a client it has maximised where it is, whatever the
// client or a pager asks, and its handling of the EWMH state message sets
// that state but never clears it: every action must take it off first.
TEST_F(Awesome, EveryActionLandsExactlyAfterTheWindowManagerMaximisedTheWindow) {
    const xcb_window_t plain = probe().createWindow(Rect(300, 200, 400, 300), static_cast<std::uint32_t>(::getpid()),
                                                    Size{50, 50});
    ASSERT_TRUE(probe().waitFor([&] { return probe().wmState(plain) == 1u && probe().viewable(plain); }, kXTimeout));
    desktop->platform().sync();
    auto screens = platform::screens().screens();
    ASSERT_EQ(screens.size(), 1u);
    const Rect visible(screens[0].visibleFrame.minX(), kHeight - screens[0].visibleFrame.maxY(),
                       screens[0].visibleFrame.width(), screens[0].visibleFrame.height());
    // A half of an odd height rounds: the top one to the nearer whole pixel,
    // the bottom one from the bottom edge up by as much.
    const double halfW = visible.width() / 2, halfH = std::round(visible.height() / 2);
    struct Case {
        WindowAction action;
        Rect expected;
    };
    const Case cases[] = {
        {WindowAction::leftHalf, Rect(visible.minX(), visible.minY(), halfW, visible.height())},
        {WindowAction::rightHalf, Rect(visible.minX() + halfW, visible.minY(), halfW, visible.height())},
        {WindowAction::topRight, Rect(visible.minX() + halfW, visible.minY(), halfW, halfH)},
        {WindowAction::bottomLeft, Rect(visible.minX(), visible.maxY() - halfH, halfW, halfH)},
        {WindowAction::maximize, visible},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.action);
        // Maximised by the window manager, as its own key or title-bar
        // button does it: the window fills the screen.
        probe().addState(plain, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
        ASSERT_TRUE(probe().waitFor(
            [&] {
                auto now = probe().outerFrame(plain);
                return probe().hasState(plain, "_NET_WM_STATE_MAXIMIZED_HORZ") && now && now->width() > halfW + 100;
            },
            kXTimeout))
            << "awesome did not maximise the window";
        desktop->platform().sync();
        auto target = performFresh(c.action, windowFor(plain));
        ASSERT_TRUE(target);
        EXPECT_EQ(*target, c.expected);
        EXPECT_TRUE(frameBecomes(plain, c.expected));
        EXPECT_FALSE(probe().hasState(plain, "_NET_WM_STATE_MAXIMIZED_HORZ"));
    }
}

// i3 with every window floating: it publishes neither frame extents nor a
// work area, keeps its docks out of the client list, and places the client,
// not its frame, where _NET_MOVERESIZE_WINDOW asks.
class I3Floating : public DesktopFixture, public ::testing::Test {
protected:
    void SetUp() override {
        DesktopSetup setup{WindowManagerKind::i3};
        setup.monitorSizes = {"1920x1200"};
        start(setup);
        if (HasFatalFailure()) return;
        probe().createDock(Rect(0, 0, kWidth, kPanel), {0, 0, kPanel, 0, 0, 0, 0, 0, 0, kWidth - 1, 0, 0}, 0);
    }
    void TearDown() override { stop(HasFailure()); }
};

TEST_F(I3Floating, EveryActionLandsExactlyBesideTheDock) {
    ASSERT_FALSE(probe().supported("_NET_FRAME_EXTENTS"));
    ASSERT_FALSE(probe().supported("_NET_WORKAREA"));
    xcb_window_t clock = desktop->launch({"xclock", "-geometry", "200x200+300+200"});
    ASSERT_TRUE(probe().waitFor([&] { return probe().holderFrame(clock) && probe().holderFrame(clock)->width() > 200; },
                                kXTimeout))
        << "no frame around the client";
    desktop->platform().sync();
    auto screens = platform::screens().screens();
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_EQ(screens[0].visibleFrame, Rect(0, 0, kWidth, kHeight - kPanel)) << "the dock's strut left out";
    // The frame read as the program sees it.
    EXPECT_EQ(windowFor(clock)->readFrame(), probe().holderFrame(clock));

    struct Case {
        WindowAction action;
        Rect expected;
    };
    const Case cases[] = {
        {WindowAction::leftHalf, Rect(0, kPanel, 960, 1160)},
        {WindowAction::rightHalf, Rect(960, kPanel, 960, 1160)},
        {WindowAction::topRight, Rect(960, kPanel, 960, 580)},
        {WindowAction::bottomLeft, Rect(0, kPanel + 580, 960, 580)},
        {WindowAction::maximize, Rect(0, kPanel, kWidth, kHeight - kPanel)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.action);
        auto target = performFresh(c.action, windowFor(clock));
        ASSERT_TRUE(target);
        EXPECT_EQ(*target, c.expected);
        std::optional<Rect> seen;
        EXPECT_TRUE(probe().waitFor([&] { return (seen = probe().holderFrame(clock)) == c.expected; }, kXTimeout))
            << "the frame is at " << (seen ? *seen : Rect());
    }
}

} // namespace
} // namespace halvorin::e2e
