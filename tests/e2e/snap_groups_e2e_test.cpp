// Snap groups on a real X server with each window manager: two xterms
// snapped left and right form a group, a click into one brings its partner
// out from under a third window, minimising one minimises the other, closing
// one leaves the other alone; on two monitors the group changes monitor as
// one.
#include "core/Geometry.h"
#include "e2e/support/DesktopFixture.h"
#include "e2e/support/Screenshot.h"
#include "engine/SnapGroups.h"
#include "engine/WindowManager.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <xcb/xtest.h>

#include <algorithm>
#include <cmath>

namespace halvorin::e2e {
namespace {

class SnapGroupsE2E : public DesktopFixture, public ::testing::TestWithParam<WindowManagerKind> {
protected:
    void SetUp() override { start({GetParam(), false}); }
    void TearDown() override {
        if (HasFailure() && desktop) std::cerr << "--- windows\n" << probe().describe() << "\n";
        stop(HasFailure());
    }

    xcb_window_t openXterm(const std::string& title, const std::string& geometry) {
        xcb_window_t w = desktop->launch({"xterm", "-T", title, "-geometry", geometry});
        probe().watch(w);
        return w;
    }

    SnapGroups& groups() { return SnapGroups::shared(); }
    bool grouped(xcb_window_t a, xcb_window_t b) {
        auto group = groups().group(*windowFor(a));
        return group && group->contains(*windowFor(b)) && groups().isIntact(*group);
    }
    // Snaps two windows to the given actions, the second last, and waits
    // until they form a group.
    ::testing::AssertionResult snapPair(xcb_window_t first, WindowAction a, xcb_window_t second, WindowAction b) {
        WindowManager::shared().perform(a, windowFor(first));
        WindowManager::shared().perform(b, windowFor(second));
        if (probe().waitFor([&] { return grouped(second, first); }, kXTimeout)) return ::testing::AssertionSuccess();
        auto failure = ::testing::AssertionFailure() << "no group formed of";
        for (xcb_window_t w : {first, second}) {
            auto frame = windowFor(w)->readFrame();
            failure << " " << w << " at " << (frame ? *frame : Rect::null());
        }
        for (const auto& group : groups().groups) {
            failure << "; a group of";
            for (const auto& m : group->members) failure << " " << m->windowNumber().value_or(0);
        }
        return failure;
    }

    // A left click through XTest, as a hand makes it.
    void click(double x, double y) {
        xcb_connection_t* c = probe().connection();
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, probe().root(),
                            static_cast<std::int16_t>(std::lround(x)), static_cast<std::int16_t>(std::lround(y)), 0);
        xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        probe().sync();
    }
    bool inFrontOf(xcb_window_t a, xcb_window_t b) {
        auto order = probe().stackingFrontToBack();
        auto ia = std::find(order.begin(), order.end(), a), ib = std::find(order.begin(), order.end(), b);
        return ia != order.end() && ib != order.end() && ia < ib;
    }
    bool minimised(xcb_window_t w) { return probe().hasState(w, "_NET_WM_STATE_HIDDEN"); }
    // After acting, the groups ignore further minimises and restores for a
    // moment (they would be the echo of their own act); a user's next act
    // comes later. Runs the program's event loop until its own clock is
    // past that moment.
    // On a loaded machine the echoes of the groups' own raises can arrive
    // late and open a new quiet period, so this waits until a further
    // 0.3 s of events has passed without one.
    void waitOutQuietPeriod() {
        for (int round = 0; round < 20; ++round) {
            const double remaining = std::max(0.0, groups().suppressUntil() - platform::mainQueue().now());
            const double until = groups().suppressUntil();
            QEventLoop loop;
            platform::mainQueue().after(remaining + 0.3, [&loop] { loop.quit(); });
            loop.exec();
            if (groups().suppressUntil() == until) return;
        }
    }
};

TEST_P(SnapGroupsE2E, AGroupComesForwardMinimisesAndBreaksAsOne) {
    const xcb_window_t left = openXterm("left", "80x24+40+40");
    const xcb_window_t right = openXterm("right", "80x24+500+300");
    const xcb_window_t other = openXterm("other", "40x10+1200+700");
    groups().start();
    ASSERT_TRUE(snapPair(left, WindowAction::leftHalf, right, WindowAction::rightHalf));

    // The third window covers the middle of both members.
    probe().moveResize(other, Rect(300, 150, 1000, 700));
    probe().activate(other);
    ASSERT_TRUE(probe().waitFor([&] { return inFrontOf(other, right) && inFrontOf(other, left); }, kXTimeout));

    // A click into the left member, where nothing covers it: the window
    // manager focuses it, and its partner comes out from under the third.
    click(100, 500);
    EXPECT_TRUE(probe().waitFor(
        [&] { return inFrontOf(right, other) && inFrontOf(left, other) && probe().activeWindow() == left; }, kXTimeout))
        << "the partner raised, the clicked window focused";
    EXPECT_TRUE(saveScreenshot(probe(), Rect(0, 0, 1600, 1000), HALVORIN_RENDER_DIR,
                               "snap_group_raised_" + nameOf(GetParam()) + ".png"));

    // Minimising one member minimises the other; restoring one restores both.
    waitOutQuietPeriod();
    probe().iconify(right);
    EXPECT_TRUE(probe().waitFor([&] { return minimised(left) && minimised(right); }, kXTimeout));
    EXPECT_FALSE(minimised(other));
    waitOutQuietPeriod();
    probe().activate(left);
    EXPECT_TRUE(probe().waitFor([&] { return !minimised(left) && !minimised(right); }, kXTimeout));

    // Closing one leaves the other in no group.
    desktop->kill(right);
    EXPECT_TRUE(probe().waitFor([&] { return groups().groups.empty(); }, kXTimeout));
    EXPECT_FALSE(groups().isGrouped(left));
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SnapGroupsE2E,
                         ::testing::Values(WindowManagerKind::openbox, WindowManagerKind::xfwm4), windowManagerName);

// Root layout: 1000x700 at (0,0) and 800x600 at (1000,0).
class SnapGroupsOnTwoMonitors : public SnapGroupsE2E {
protected:
    void SetUp() override { start({GetParam(), true}); }
};

TEST_P(SnapGroupsOnTwoMonitors, TheGroupMovesToTheNextMonitorTogether) {
    const xcb_window_t left = desktop->launch({"xclock", "-geometry", "200x200+50+50"});
    const xcb_window_t right = desktop->launch({"xclock", "-geometry", "200x200+600+300"});
    const xcb_window_t other = desktop->launch({"xclock", "-geometry", "200x200+1200+100"});
    groups().start();
    ASSERT_TRUE(snapPair(left, WindowAction::leftHalf, right, WindowAction::rightHalf));
    const Rect first(0, 0, 1000, 700), second(1000, 0, 800, 600); // visible frames, Accessibility space
    const auto leftFrame = probe().outerFrame(left), rightFrame = probe().outerFrame(right),
               otherFrame = probe().outerFrame(other);
    ASSERT_TRUE(leftFrame && rightFrame && otherFrame);

    WindowManager::shared().perform(WindowAction::nextDisplay, windowFor(right));
    EXPECT_TRUE(frameBecomes(left, Geometry::map(*leftFrame, first, second)));
    EXPECT_TRUE(frameBecomes(right, Geometry::map(*rightFrame, first, second)));
    EXPECT_EQ(probe().outerFrame(other), otherFrame) << "a window outside the group stays";
    EXPECT_TRUE(probe().waitFor([&] { return grouped(right, left); }, kXTimeout)) << "still one group there";

    // One member sent to another virtual desktop: the group no longer
    // holds, and the member left behind is not minimised with it (openbox
    // marks windows of other desktops Iconic).
    probe().setDesktopCount(2);
    probe().moveToDesktop(left, 1);
    ASSERT_TRUE(probe().waitFor([&] { return probe().cardinal(left, "_NET_WM_DESKTOP") == 1u; }, kXTimeout));
    // Whatever the move made the program hear is handled before the group
    // is looked at again.
    desktop->platform().sync();
    QCoreApplication::processEvents();
    EXPECT_FALSE(minimised(right));
    EXPECT_TRUE(groups().intactGroups().empty());
    EXPECT_TRUE(probe().viewable(right));
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SnapGroupsOnTwoMonitors,
                         ::testing::Values(WindowManagerKind::openbox, WindowManagerKind::xfwm4), windowManagerName);

} // namespace
} // namespace halvorin::e2e
