// The window manager on the simulated desktop: actions, cycling, displays,
// restore, undo, refused sizes.
#include "core/Geometry.h"
#include "engine/SnapGroups.h"
#include "engine/WindowManager.h"
#include "support/EngineFixture.h"

namespace halvorin {
namespace {

using W = WindowAction;

// One 1440×900 display with a menu bar; visible frame (0, 25, 1440, 875) in
// Accessibility coordinates. Animation off unless a test turns it on.
class WindowManagerTest : public test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        addStandardScreen();
        addApp(10);
        set("animate", false);
    }
    std::pair<sim::Window*, AXWindowRef> window(const Rect& frame) {
        auto& w = desktop.addWindow(10, frame);
        return {&w, AXWindow::make(w.element(), w.pid)};
    }
    WindowManager& wm() { return WindowManager::shared(); }
    int beeps() { return desktop.workspace().beepCount(); }
};

TEST_F(WindowManagerTest, WhatIsKeptPerWindowGoesWhenTheWindowCloses) {
    std::vector<sim::Window*> windows;
    for (int i = 0; i < 20; ++i) {
        auto [w, ax] = window(Rect(100 + i, 100, 500, 400));
        wm().perform(i % 2 ? W::leftHalf : W::rightHalf, ax);
        windows.push_back(w);
    }
    ASSERT_EQ(wm().originalFrames().size(), 20u);
    ASSERT_EQ(wm().snappedFrames().size(), 20u);
    ASSERT_EQ(wm().lastActions().size(), 20u);
    const std::uint32_t kept = windows.back()->number;
    for (int i = 0; i < 19; ++i) desktop.destroyWindow(*windows[static_cast<std::size_t>(i)]);
    advance(0);
    EXPECT_EQ(wm().originalFrames().size(), 1u);
    EXPECT_EQ(wm().snappedFrames().size(), 1u);
    ASSERT_EQ(wm().lastActions().size(), 1u);
    EXPECT_EQ(wm().lastActions().begin()->first, kept) << "the open window keeps its own";
    // A notice that names no window number changes nothing.
    for (const char* number : {"", "x", "12x", "-1", "99999999999"})
        desktop.workspaceCenter().post(platform::notification::kWindowClosed, {{"number", number}});
    EXPECT_EQ(wm().originalFrames().size(), 1u);
}

TEST_F(WindowManagerTest, HalvesCycleWithinOnePointFiveSeconds) {
    auto [w, ax] = window(Rect(100, 100, 500, 400));
    struct Step {
        double wait;
        W action;
        Rect expected;
    };
    const Step steps[] = {
        {0, W::leftHalf, Rect(0, 25, 720, 875)},
        {1.0, W::leftHalf, Rect(0, 25, 960, 875)},   // two thirds
        {1.25, W::leftHalf, Rect(0, 25, 480, 875)},  // one third
        {1.375, W::leftHalf, Rect(0, 25, 720, 875)}, // the half again
        {1.5, W::leftHalf, Rect(0, 25, 720, 875)},   // exactly 1.5 s later: no repeat, the half
        {1.0, W::leftHalf, Rect(0, 25, 960, 875)},
        {0.1, W::rightHalf, Rect(720, 25, 720, 875)}, // another action does not cycle
        {0.1, W::rightHalf, Rect(480, 25, 960, 875)},
    };
    for (const auto& s : steps) {
        advance(s.wait);
        EXPECT_EQ(wm().perform(s.action, ax), s.expected) << s.action << " after " << s.wait;
        EXPECT_EQ(w->frame, s.expected);
    }
}

TEST_F(WindowManagerTest, AWindowThatSizesInStepsStillCycles) {
    // Like a terminal: 6×13 character cells, so it lands short of each tile.
    struct Case {
        const char* name;
        // How long after the position the window takes its size: a window
        // manager that applies it after it has answered (a window it has
        // only just mapped, a loaded machine) leaves the landing to be
        // judged later, and the repeat comes before that judgement.
        double sizeSettleDelay;
    };
    for (const Case& c : {Case{"takes its size at once", 0}, Case{"takes its size late", 0.05}}) {
        SCOPED_TRACE(c.name);
        auto [w, ax] = window(Rect(100, 100, 500, 400));
        w->minSize = {10, 10};
        w->resizeIncrements = {6, 13};
        w->sizeSettleDelay = c.sizeSettleDelay;
        wm().perform(W::leftHalf, ax);
        advance(c.sizeSettleDelay);
        ASSERT_EQ(w->frame.origin, Point(0, 25));
        ASSERT_NE(w->frame, Rect(0, 25, 720, 875)) << "the window refused the exact half";
        EXPECT_EQ(wm().perform(W::leftHalf, ax), Rect(0, 25, 960, 875));
        advance(c.sizeSettleDelay);
        EXPECT_EQ(wm().perform(W::leftHalf, ax), Rect(0, 25, 480, 875));
        // Moved away by hand since: the repeat starts from the half again.
        advance(0.5);
        w->frame = Rect(300, 200, 400, 300);
        EXPECT_EQ(wm().perform(W::leftHalf, ax), Rect(0, 25, 720, 875));
        desktop.destroyWindow(*w);
        advance(8);
    }
}

TEST_F(WindowManagerTest, AHalfAfterARestoreOrUndoGivesTheHalfAgain) {
    // The press before the restore or undo is less than 1.5 s old, but the
    // window left that press's tile since: no cycling, whether the window
    // takes any size or sizes in steps like a terminal.
    struct Case {
        const char* name;
        bool animate;
        bool stepped;
        bool undo; // else restore
    };
    const Case cases[] = {
        {"plain, restore", false, false, false},   {"plain, undo", false, false, true},
        {"stepped, restore", false, true, false},  {"stepped, undo", false, true, true},
        {"animated, restore", true, false, false}, {"animated stepped, undo", true, true, true},
    };
    for (const auto& c : cases) {
        resetSharedInstances();
        set("animate", c.animate);
        advance(2);
        auto [w, ax] = window(Rect(100, 100, 500, 400));
        if (c.stepped) {
            w->minSize = {10, 10};
            w->resizeIncrements = {6, 13};
        }
        wm().perform(W::leftHalf, ax);
        advance(0.4);
        if (c.undo) wm().undo();
        else wm().perform(W::restore, ax);
        advance(0.4);
        EXPECT_EQ(wm().perform(W::leftHalf, ax), Rect(0, 25, 720, 875)) << c.name;
        advance(1);
        EXPECT_NEAR(w->frame.width(), 720, 6) << c.name;
    }
}

TEST_F(WindowManagerTest, ASecondSnapDuringTheFirstLandsOnTheSecondTarget) {
    // The older batch still lands while the newer one is on its way or has
    // arrived; it must neither pull the window back towards its own target
    // nor record that target.
    set("animate", true);
    const Rect area(0, 25, 1440, 875);
    struct Step {
        double wait;
        std::optional<W> action; // none: undo
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        Rect expected;
    };
    const Case cases[] = {
        {"half, two thirds, then right half",
         {{0, W::leftHalf}, {0.6, W::leftHalf}, {0.1, W::rightHalf}},
         Rect(720, 25, 720, 875)},
        {"maximize then left half", {{0, W::maximize}, {0.1, W::leftHalf}}, Rect(0, 25, 720, 875)},
        {"maximize then right half", {{0, W::maximize}, {0.1, W::rightHalf}}, Rect(720, 25, 720, 875)},
        {"left half then top left",
         {{0, W::leftHalf}, {0.1, W::topLeft}},
         *Geometry::rect(W::topLeft, area, Rect::zero(), 0)},
        {"three within one flight",
         {{0, W::maximize}, {0.05, W::leftHalf}, {0.05, W::bottomRight}},
         *Geometry::rect(W::bottomRight, area, Rect::zero(), 0)},
        {"undo during the flight", {{0, W::maximize}, {0.1, std::nullopt}}, Rect(100, 100, 500, 400)},
    };
    // Both animators share the one record of each window's newest move:
    // frame stepping, snapshots, and snapshots whose pictures come too late.
    struct Mode {
        const char* name;
        bool capture;
        double captureDelay;
    };
    const Mode modes[] = {{"stepped", false, 0}, {"snapshots", true, 0}, {"snapshots too late", true, 0.25}};
    for (const auto& m : modes) {
        desktop.windowCapture().setAvailable(m.capture);
        desktop.windowCapture().setDelay(m.captureDelay);
        for (const auto& c : cases) {
            resetSharedInstances();
            advance(2);
            auto [w, ax] = window(Rect(100, 100, 500, 400));
            for (const auto& s : c.steps) {
                advance(s.wait);
                if (s.action) wm().perform(*s.action, ax);
                else wm().undo();
            }
            advance(1);
            EXPECT_EQ(w->frame, c.expected) << m.name << ", " << c.name;
            EXPECT_EQ(wm().snappedFrames().at(w->number), c.expected)
                << m.name << ", " << c.name << ": the frame it really has";
            EXPECT_EQ(wm().movesInFlight(), 0u) << m.name << ", " << c.name;
        }
    }
}

TEST_F(WindowManagerTest, AHalfOnAWindowDraggedToTwoThirdsGivesTheHalf) {
    auto [w, ax] = window(Rect(0, 25, 960, 875));
    EXPECT_EQ(wm().perform(W::leftHalf, ax), Rect(0, 25, 720, 875));
}

TEST_F(WindowManagerTest, GapComesFromTheSettingAtEveryUse) {
    auto [w, ax] = window(Rect(100, 100, 500, 400));
    set("gap", 8);
    EXPECT_EQ(wm().perform(W::maximize, ax), Rect(8, 33, 1424, 859));
    set("gap", 0);
    EXPECT_EQ(wm().perform(W::maximize, ax), Rect(0, 25, 1440, 875));
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), -20.0, std::numeric_limits<double>::infinity()}) {
        set("gap", bad);
        EXPECT_EQ(wm().perform(W::topHalf, ax), Rect(0, 25, 1440, 438)) << bad;
    }
    set("gap", 1e9); // an absurd gap leaves no room: nothing moves
    EXPECT_FALSE(wm().perform(W::topHalf, ax));
    EXPECT_EQ(w->frame, Rect(0, 25, 1440, 438));
}

TEST_F(WindowManagerTest, RefusedCommandsBeep) {
    auto [w, ax] = window(Rect(100, 100, 500, 400));
    EXPECT_FALSE(wm().perform(W::leftHalf, nullptr));
    EXPECT_EQ(beeps(), 1);
    desktop.failRead(w->element(), "AXPosition", platform::AXError::cannotComplete);
    EXPECT_FALSE(wm().perform(W::leftHalf, ax));
    EXPECT_EQ(beeps(), 2);
    auto [full, fullAx] = window(Rect(0, 0, 1440, 900));
    full->fullScreen = true;
    EXPECT_FALSE(wm().perform(W::leftHalf, fullAx));
    EXPECT_EQ(beeps(), 3);
    EXPECT_TRUE(wm().history().empty());
    wm().undo();
    EXPECT_EQ(beeps(), 4);
}

class ThreeDisplays : public WindowManagerTest {
protected:
    // Scales between the displays are powers of two, so the expected frames
    // are exact: a (0, 25, 1440, 875), b twice its size to the right, c half
    // its width to the left.
    void SetUp() override {
        EngineFixture::SetUp();
        a = addStandardScreen();
        b = desktop.screens().addWithMenuBar(Rect(1440, 0, 2880, 1750), 0); // AX (1440, -850, 2880, 1750)
        c = desktop.screens().addWithMenuBar(Rect(-720, 0, 720, 875), 0);   // AX (-720, 25, 720, 875)
        addApp(10);
        set("animate", false);
    }
    platform::Screen a, b, c;
};

TEST_F(ThreeDisplays, DisplayMovesWrapAroundBothWays) {
    auto [w, ax] = window(Rect(0, 25, 720, 875)); // left half of the primary
    struct Step {
        W action;
        Rect expected;
    };
    const Step steps[] = {
        {W::nextDisplay, Rect(1440, -850, 1440, 1750)}, // the left half of b
        {W::nextDisplay, Rect(-720, 25, 360, 875)},     // wraps forward to c
        {W::previousDisplay, Rect(1440, -850, 1440, 1750)}, {W::previousDisplay, Rect(0, 25, 720, 875)},
        {W::previousDisplay, Rect(-720, 25, 360, 875)}, // wraps backward from the first
    };
    for (const auto& s : steps) {
        EXPECT_EQ(wm().perform(s.action, ax), s.expected) << s.action;
        EXPECT_EQ(w->frame, s.expected) << s.action;
    }
    EXPECT_EQ(beeps(), 0);
}

TEST_F(ThreeDisplays, DisplayMoveCarriesTheWholeIntactGroup) {
    auto [w1, ax1] = window(Rect(0, 25, 720, 875));
    auto [w2, ax2] = window(Rect(720, 25, 720, 875));
    SnapGroups::shared().groups.push_back(std::make_shared<SnapGroup>("pair", std::vector<AXWindowRef>{ax1, ax2}));
    EXPECT_EQ(wm().perform(W::nextDisplay, ax2), Rect(2880, -850, 1440, 1750));
    EXPECT_EQ(w1->frame, Rect(1440, -850, 1440, 1750));
    EXPECT_EQ(wm().history().size(), 1u) << "one undo step for the group";
    wm().undo();
    EXPECT_EQ(w1->frame, Rect(0, 25, 720, 875));
    EXPECT_EQ(w2->frame, Rect(720, 25, 720, 875));
}

TEST_F(WindowManagerTest, DisplayMoveWithOneDisplayDoesNothingSilently) {
    auto [w, ax] = window(Rect(0, 25, 720, 875));
    EXPECT_FALSE(wm().perform(W::nextDisplay, ax));
    EXPECT_FALSE(wm().perform(W::previousDisplay, ax));
    EXPECT_EQ(beeps(), 0);
}

TEST_F(WindowManagerTest, RestoreReturnsToTheFrameBeforeTheFirstSnap) {
    auto [w, ax] = window(Rect(100, 100, 500, 400));
    EXPECT_FALSE(wm().perform(W::restore, ax)) << "never moved by us";
    wm().perform(W::leftHalf, ax);
    advance(2);
    wm().perform(W::topRight, ax);
    EXPECT_EQ(wm().perform(W::restore, ax), Rect(100, 100, 500, 400));
    EXPECT_EQ(w->frame, Rect(100, 100, 500, 400));
    EXPECT_EQ(beeps(), 0);
    // The tile it left is remembered: a second restore goes back there.
    EXPECT_EQ(wm().perform(W::restore, ax), Rect(720, 25, 720, 438));
}

TEST_F(WindowManagerTest, UndoStepsBackOneBatchAtATimeAndKeepsThirty) {
    auto [w1, ax1] = window(Rect(0, 25, 300, 300));
    auto [w2, ax2] = window(Rect(700, 25, 300, 300));
    wm().perform(W::leftHalf, ax1);
    wm().swap(ax1, ax2);
    EXPECT_EQ(w1->frame, Rect(700, 25, 300, 300));
    EXPECT_EQ(w2->frame, Rect(0, 25, 720, 875));
    wm().undo();
    EXPECT_EQ(w1->frame, Rect(0, 25, 720, 875));
    EXPECT_EQ(w2->frame, Rect(700, 25, 300, 300));
    wm().undo();
    EXPECT_EQ(w1->frame, Rect(0, 25, 300, 300));
    EXPECT_TRUE(wm().history().empty()) << "undo records nothing itself";

    for (int i = 0; i < 31; ++i) {
        advance(2);
        wm().perform(i % 2 ? W::topHalf : W::bottomHalf, ax1);
    }
    EXPECT_EQ(wm().history().size(), 30u);
    for (int i = 0; i < 30; ++i) wm().undo();
    EXPECT_EQ(beeps(), 0);
    EXPECT_EQ(w1->frame, Rect(0, 462, 1440, 438)) << "the oldest batch was dropped: back to the first move's result";
    wm().undo();
    EXPECT_EQ(beeps(), 1);
}

TEST_F(WindowManagerTest, AFullScreenOnlyBatchRecordsNothing) {
    auto [w, ax] = window(Rect(0, 0, 1440, 900));
    w->fullScreen = true;
    wm().move({{ax, Rect(0, 25, 720, 875)}}, false, SnapshotAnimator::Style::normal);
    EXPECT_TRUE(wm().history().empty());
    EXPECT_TRUE(wm().snappedFrames().empty());
    EXPECT_EQ(w->frame, Rect(0, 0, 1440, 900));
}

TEST_F(WindowManagerTest, AWindowThatRefusesItsSizeEndsCentredInItsCell) {
    set("animate", true);
    auto [w, ax] = window(Rect(100, 100, 900, 500));
    w->minSize = {900, 0};
    // Against the edge the window will really have once it lands.
    auto [neighbour, axNeighbour] = window(Rect(900, 25, 540, 875));
    auto target = wm().perform(W::leftHalf, ax);
    ASSERT_EQ(target, Rect(0, 25, 720, 875));
    advance(1); // the flight, its verified set and the 0.08 s correction
    // Centred on the half, pushed back inside the visible frame.
    Rect expected(0, 25, 900, 875);
    EXPECT_EQ(w->frame, expected);
    EXPECT_EQ(wm().snappedFrames().at(w->number), expected);
    EXPECT_EQ(wm().unsnapFrame(*ax, expected), Rect(100, 100, 900, 500));
    // The landing regrouped the window with the frame it ended at.
    ASSERT_EQ(SnapGroups::shared().groups.size(), 1u);
    EXPECT_TRUE(SnapGroups::shared().groups.front()->contains(*axNeighbour));

    // In the middle of the display the centring is visible.
    advance(2);
    auto [w2, ax2] = window(Rect(100, 100, 900, 500));
    w2->minSize = {600, 0};
    wm().perform(W::centerThird, ax2); // cell (480, 25, 480, 875)
    advance(1);
    EXPECT_EQ(w2->frame, Rect(420, 25, 600, 875));
    EXPECT_EQ(wm().snappedFrames().at(w2->number), Rect(420, 25, 600, 875));
}

TEST_F(WindowManagerTest, AWindowThatTakesItsSizeLateLandsOnItsTileAndOneThatRefusesItEndsCentred) {
    // A window manager may apply the size after the position, and after it
    // has answered (openbox, for a window it has only just mapped): only a
    // size the window still refuses once it has settled is centred.
    struct Case {
        const char* name;
        bool animate;
        double sizeSettleDelay;
        double positionSettleDelay;
        Size minSize;
        Rect expected;
    };
    const Case cases[] = {
        {"takes its size late", false, 0.05, 0, {0, 0}, Rect(0, 25, 720, 875)},
        {"takes its size late, animated", true, 0.05, 0, {0, 0}, Rect(0, 25, 720, 875)},
        {"refuses its size and takes it late", false, 0.05, 0, {900, 0}, Rect(0, 25, 900, 875)},
        // Later than the landing's judgement (a loaded machine, a program
        // still starting): judged on the size it had, it was centred for
        // that size and then kept the place at the new one.
        {"takes its size after the judgement", false, 0.3, 0, {0, 0}, Rect(0, 25, 720, 875)},
        {"takes its size after the judgement, animated", true, 0.3, 0, {0, 0}, Rect(0, 25, 720, 875)},
        {"takes its size a second after the judgement", false, 1.2, 0, {0, 0}, Rect(0, 25, 720, 875)},
        {"refuses its size and takes it after the judgement", false, 0.3, 0, {900, 0}, Rect(0, 25, 900, 875)},
        // A window manager that answers late: the judgement's own move of
        // the window arrives after the tile's.
        {"moved and sized late", false, 0.3, 0.3, {0, 0}, Rect(0, 25, 720, 875)},
        {"moved and sized late, refusing its size", false, 0.3, 0.3, {900, 0}, Rect(0, 25, 900, 875)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set("animate", c.animate);
        auto [w, ax] = window(Rect(300, 300, 366, 289));
        w->sizeSettleDelay = c.sizeSettleDelay;
        w->positionSettleDelay = c.positionSettleDelay;
        w->minSize = c.minSize;
        wm().perform(W::leftHalf, ax);
        advance(3);
        EXPECT_EQ(w->frame, c.expected);
        EXPECT_EQ(wm().snappedFrames().at(w->number), c.expected);
        EXPECT_EQ(wm().movesInFlight(), 0u);
        desktop.destroyWindow(*w);
        advance(8);
    }
}

TEST_F(WindowManagerTest, ANonSettableSizeIsFittedBeforeTheMove) {
    auto [w, ax] = window(Rect(100, 100, 500, 400));
    w->sizeSettable = false;
    auto target = wm().perform(W::rightHalf, ax);
    EXPECT_EQ(target, Rect(720, 25, 720, 875)) << "perform returns the action's frame";
    // Centred on the half at its own size (the fit rounds outwards).
    EXPECT_EQ(w->frame, Rect(830, 262, 500, 400));
    EXPECT_EQ(wm().snappedFrames().at(w->number), Rect(830, 262, 500, 400));
}

TEST_F(WindowManagerTest, UnsnapFrameWithinThreePoints) {
    auto [w, ax] = window(Rect(100, 100, 500, 400));
    wm().perform(W::leftHalf, ax);
    EXPECT_EQ(wm().unsnapFrame(*ax, Rect(3, 25, 720, 875)), Rect(100, 100, 500, 400));
    EXPECT_FALSE(wm().unsnapFrame(*ax, Rect(3.5, 25, 720, 875)));
    wm().forget(w->number);
    EXPECT_FALSE(wm().unsnapFrame(*ax, Rect(0, 25, 720, 875)));
}

TEST_F(WindowManagerTest, IsTiledMatchesTheThirteenLayoutsWithinFourPoints) {
    set("gap", 8);
    struct Case {
        Rect frame;
        bool tiled;
    };
    const Case cases[] = {
        {Rect(8, 33, 708, 859), true},     // left half
        {Rect(12, 29, 704, 863), true},    // 4 points off
        {Rect(12.5, 33, 708, 859), false}, // 4.5 points off
        {Rect(485, 33, 470, 859), true},   // centre third
        {Rect(8, 33, 947, 859), true},     // first two thirds
        {Rect(8, 33, 1424, 859), false},   // maximize is not one of the tiles
        {Rect(72, 68, 1296, 789), false},  // almost maximize is no tile
    };
    for (const auto& c : cases) EXPECT_EQ(wm().isTiled(c.frame), c.tiled) << c.frame;
}

TEST_F(WindowManagerTest, OnAPortraitDisplayACycledTwoThirdsWidthIsNotTiled) {
    desktop.screens().removeAll();
    desktop.screens().addWithMenuBar(Rect(0, 0, 1080, 1920), 25);
    auto [w, ax] = window(Rect(100, 100, 500, 400));
    wm().perform(W::leftHalf, ax);
    auto twoThirds = wm().perform(W::leftHalf, ax);
    ASSERT_EQ(twoThirds, Rect(0, 25, 720, 1895));
    EXPECT_FALSE(wm().isTiled(*twoThirds));
    EXPECT_TRUE(wm().isTiled(Rect(0, 25, 540, 1895)));
}

TEST_F(WindowManagerTest, ACommandDuringAnAnimationBuildsOnItsTarget) {
    set("animate", true);
    auto [w, ax] = window(Rect(100, 100, 500, 400));
    wm().perform(W::leftHalf, ax);
    advance(0.1);
    // The second press sees the half as the current frame and cycles.
    EXPECT_EQ(wm().perform(W::leftHalf, ax), Rect(0, 25, 960, 875));
    EXPECT_EQ(wm().history().back().front().frame, Rect(0, 25, 720, 875)) << "undo goes back to the half";
    advance(1);
    EXPECT_EQ(w->frame, Rect(0, 25, 960, 875));
}

} // namespace
} // namespace halvorin
