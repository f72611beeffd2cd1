// Clients that die in the middle of an operation and a window manager that
// goes away and comes back: every call copes and the program keeps working.
#include "e2e/support/DesktopFixture.h"
#include "engine/WindowManager.h"

#include <csignal>

namespace halvorin::e2e {
namespace {

const std::vector<std::string> kClock = {"xclock", "-geometry", "200x200+300+200"};

class ResilienceOnX : public WithEachWindowManager {};

TEST_P(ResilienceOnX, AClientKilledBetweenReadsAndAWriteIsAnOrdinaryGoneWindow) {
    xcb_window_t doomed = desktop->launch(kClock);
    xcb_window_t survivor = desktop->launch({"xclock", "-geometry", "150x150+900+200"});
    AXWindowRef window = windowFor(doomed);
    ASSERT_TRUE(window->readFrame());
    ASSERT_EQ(window->subrole(), std::string("AXStandardWindow"));
    const auto app = platform::workspace().frontmostApplication();

    desktop->kill(doomed);
    EXPECT_EQ(window->readFrame(), std::nullopt);
    EXPECT_EQ(window->subrole(), std::nullopt);
    EXPECT_FALSE(window->isMinimized());
    window->setFrame(Rect(0, 0, 800, 1000));
    window->setFrameVerified(Rect(0, 0, 800, 1000));
    window->bringToFront();
    EXPECT_EQ(WindowManager::shared().perform(WindowAction::leftHalf, window), std::nullopt);
    platform::RunningApplication gone;
    gone.pid = desktop->pidOf(doomed);
    EXPECT_TRUE(AXWindow::windows(gone).empty());
    for (const auto& w : AXWindow::allVisible()) EXPECT_NE(w->windowNumber(), doomed);

    // The rest of the desktop still moves.
    ASSERT_TRUE(WindowManager::shared().perform(WindowAction::rightHalf, windowFor(survivor)));
    EXPECT_TRUE(frameBecomes(survivor, Rect(800, 0, 800, 1000)));
}

TEST_P(ResilienceOnX, AClientKilledWhileTheEngineWorksOnItNeverCrashes) {
    // No waiting for the window to go: each call may meet it alive, half
    // gone or gone.
    for (WindowAction action : {WindowAction::leftHalf, WindowAction::maximize, WindowAction::center}) {
        SCOPED_TRACE(::testing::Message() << action);
        xcb_window_t clock = desktop->launch(kClock);
        AXWindowRef window = windowFor(clock);
        desktop->kill(clock, false);
        WindowManager::shared().perform(action, window);
        AXWindow::allVisible();
        AXWindow::focused();
        platform::windowServer().onScreenWindows();
    }
}

TEST_P(ResilienceOnX, TheWindowManagerGoingAndComingBackIsSurvived) {
    xcb_window_t clock = desktop->launch(kClock);
    ASSERT_TRUE(platform::accessibility().isProcessTrusted(false));

    desktop->stopWindowManager();
    desktop->platform().sync();
    EXPECT_FALSE(platform::accessibility().isProcessTrusted(false));
    // Asked with a prompt, the program tells the user (the notification
    // and its bursts have tests of their own) and still answers no.
    EXPECT_FALSE(platform::accessibility().isProcessTrusted(true));
    // Without a window manager nothing moves, and nothing breaks.
    WindowManager::shared().perform(WindowAction::leftHalf, windowFor(clock));
    AXWindow::allVisible();
    AXWindow::focused();
    EXPECT_FALSE(platform::screens().screens().empty());

    desktop->startWindowManager({clock});
    desktop->platform().sync();
    EXPECT_TRUE(platform::accessibility().isProcessTrusted(false));
    resetSharedInstances();
    ASSERT_TRUE(WindowManager::shared().perform(WindowAction::rightHalf, windowFor(clock)));
    EXPECT_TRUE(frameBecomes(clock, Rect(800, 0, 800, 1000)));
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, ResilienceOnX,
                         ::testing::Values(WindowManagerKind::openbox, WindowManagerKind::xfwm4), windowManagerName);

} // namespace
} // namespace halvorin::e2e
