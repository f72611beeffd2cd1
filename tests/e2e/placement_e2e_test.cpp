// Placement on a real X server and window manager: a second snap issued
// while the first is still flying ends exactly on the second target, a
// half pressed again after a restore or an undo gives the half, not the
// next width of the cycle, and a window its client unmaps and maps again
// during a move still ends on the move's target.
#include "core/Geometry.h"
#include "e2e/support/DesktopFixture.h"
#include "e2e/support/Tiles.h"
#include "engine/WindowManager.h"

#include <chrono>
#include <unistd.h>

namespace halvorin::e2e {
namespace {

Rect tile(WindowAction action) { return *Geometry::rect(action, kScreen, Rect::zero(), 0); }

class PlacementOnX : public WithEachWindowManager {
protected:
    // A plain window of the test's own: no resize increments, any size.
    xcb_window_t plainWindow() {
        xcb_window_t w = probe().createWindow(Rect(300, 200, 400, 300), static_cast<std::uint32_t>(::getpid()),
                                              Size{50, 50});
        EXPECT_TRUE(probe().waitFor([&] { return probe().wmState(w) == 1u && probe().viewable(w); }, kXTimeout));
        probe().watch(w);
        return w;
    }
    WindowManager& wm() { return WindowManager::shared(); }
    // Runs the program's main queue until every planned move has landed.
    bool allLanded() {
        return probe().waitFor([&] { return wm().movesInFlight() == 0; }, kXTimeout);
    }
};

TEST_P(PlacementOnX, ASnapIssuedDuringAnotherEndsOnItsOwnTarget) {
    platform::defaults().set(Prefs::key::kAnimate, true);
    const xcb_window_t plain = plainWindow();
    struct Case {
        const char* name;
        WindowAction first;
        bool firstTwice; // the first action pressed again once landed: the cycle's next width
        WindowAction second;
    };
    const Case cases[] = {
        {"left two thirds, then the right half", WindowAction::leftHalf, true, WindowAction::rightHalf},
        {"maximize, then the left half", WindowAction::maximize, false, WindowAction::leftHalf},
        {"left half, then the top left quarter", WindowAction::leftHalf, false, WindowAction::topLeft},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetSharedInstances();
        probe().moveResize(plain, Rect(300, 200, 400, 300));
        ASSERT_TRUE(frameBecomes(plain, Rect(300, 200, 400, 300)));
        auto window = windowFor(plain);

        ASSERT_TRUE(wm().perform(c.first, window));
        if (c.firstTwice) {
            ASSERT_TRUE(allLanded());
            ASSERT_TRUE(wm().perform(c.first, window));
        }
        // At once, while the first move is still flying: its landing comes
        // after the second one has taken over the window.
        // A loaded machine can make the window count as slow to animate;
        // the move is then direct and the case checks only the landing.
        if (wm().movesInFlight() == 0) std::cerr << c.name << ": the first move was not animated\n";
        ASSERT_TRUE(wm().perform(c.second, window));

        ASSERT_TRUE(allLanded());
        EXPECT_TRUE(frameBecomes(plain, tile(c.second)));
        EXPECT_EQ(wm().snappedFrames().at(plain), tile(c.second)) << "the frame it really has";
    }
}

TEST_P(PlacementOnX, AHalfAfterARestoreOrUndoGivesTheHalf) {
    const xcb_window_t plain = plainWindow();
    const xcb_window_t term = desktop->launch({"xterm", "-geometry", "80x24+300+200"});
    const Rect half = tile(WindowAction::leftHalf);
    struct Case {
        xcb_window_t window;
        bool undo; // else restore
    };
    const Case cases[] = {{plain, false}, {plain, true}, {term, false}, {term, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << (c.window == term ? "xterm" : "plain window") << ", " << (c.undo ? "undo" : "restore"));
        resetSharedInstances();
        // Each case starts where the window was before it was first moved:
        // the previous case ends by undoing its last press.
        const auto before = probe().outerFrame(c.window);
        ASSERT_TRUE(before);
        ASSERT_NE(*before, half);
        auto window = windowFor(c.window);

        // Only a second press within the cycle window says anything: on a
        // loaded machine the landings between may outlast it, and then the
        // pair is pressed again (each round ends where it started).
        bool inTime = false;
        for (int round = 0; round < 4 && !inTime; ++round) {
            const auto firstPress = std::chrono::steady_clock::now();
            ASSERT_EQ(wm().perform(WindowAction::leftHalf, window), half);
            ASSERT_TRUE(landsOn(probe(), c.window, half, kXTimeout));
            if (c.undo) wm().undo();
            else ASSERT_TRUE(wm().perform(WindowAction::restore, window));
            ASSERT_TRUE(frameBecomes(c.window, *before));
            inTime = std::chrono::steady_clock::now() - firstPress < std::chrono::milliseconds(1500);
            EXPECT_EQ(wm().perform(WindowAction::leftHalf, window), half);
            EXPECT_TRUE(landsOn(probe(), c.window, half, kXTimeout));
            wm().undo();
            ASSERT_TRUE(frameBecomes(c.window, *before));
        }
        EXPECT_TRUE(inTime) << "no second press came within the cycle window";
    }
}

TEST_P(PlacementOnX, AWindowUnmappedAndMappedAgainMidMoveEndsOnItsTarget) {
    platform::defaults().set(Prefs::key::kAnimate, true);
    const xcb_window_t plain = plainWindow();
    xcb_connection_t* c = probe().connection();
    auto window = windowFor(plain);
    ASSERT_TRUE(wm().perform(WindowAction::leftHalf, window));
    const auto from = probe().outerFrame(plain);
    ASSERT_TRUE(probe().waitFor([&] { return probe().outerFrame(plain) != from; }, kXTimeout));
    // ICCCM 4.1.4: a client withdraws its window by unmapping it and telling
    // the window manager with a synthetic UnmapNotify on the root.
    xcb_unmap_window(c, plain);
    xcb_unmap_notify_event_t unmap{};
    unmap.response_type = XCB_UNMAP_NOTIFY;
    unmap.event = probe().root();
    unmap.window = plain;
    xcb_send_event(c, 0, probe().root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&unmap));
    probe().sync();
    ASSERT_TRUE(probe().waitFor([&] { return !probe().viewable(plain); }, kXTimeout));
    ASSERT_TRUE(probe().waitFor([&] { return wm().movesInFlight() == 0; }, kXTimeout));
    xcb_map_window(c, plain);
    probe().sync();
    ASSERT_TRUE(probe().waitFor([&] { return probe().wmState(plain) == 1u && probe().viewable(plain); }, kXTimeout));
    EXPECT_TRUE(frameBecomes(plain, tile(WindowAction::leftHalf)));
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, PlacementOnX,
                         ::testing::Values(WindowManagerKind::openbox, WindowManagerKind::xfwm4), windowManagerName);

} // namespace
} // namespace halvorin::e2e
