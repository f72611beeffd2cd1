// Drag snapping driven by scripted pointer events: which gestures are
// followed, the zone under the pointer (also when the window manager warps
// it), the drop and its callback, the size restore on drag-out (also where
// the window manager lets go of the window), and the monitor's lifecycle.
#include "DragFixture.h"
#include "core/Geometry.h"
#include "engine/WindowManager.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace halvorin {
namespace {

using platform::EventType;
using WA = WindowAction;

class DragSnapperTest : public test::DragFixture {
protected:
    void SetUp() override {
        DragFixture::SetUp();
        // Without the layout bar the top centre is part of the maximize zone.
        set("layoutBar", false);
    }
    // A new gesture with the window back at (x, y, 600, 400) and the
    // half-width cycle of the last drop forgotten.
    void placeWindow(double x, double y) {
        advance(2);
        window->frame = Rect(x, y, 600, 400);
        snaps.clear();
    }
    AXWindowRef axWindow() { return AXWindow::make(window->element(), window->pid); }
    void snapToTheLeftHalf() {
        WindowManager::shared().perform(WA::leftHalf, axWindow());
        advance(1);
    }
    // A press on the snapped window's title bar that the desktop takes as
    // its move, and a first motion out of the tile.
    void pullOutOfTheTile() {
        press({180, 35});
        desktop.beginDesktopDrag(*window, {180, 35});
        dragBy(20, 10);
    }
};

TEST_F(DragSnapperTest, AWindowMovesOnlyWhenItsOriginChangesByMoreThanOnePoint) {
    struct Case {
        double dx, dy;
        bool moves;
    };
    const Case cases[] = {{1, 1, false},  {-1, 1, false}, {1, -1, false},
                          {1.5, 0, true}, {0, 1.5, true}, {-1.5, -1, true}};
    for (const auto& c : cases) {
        // The pointer stays inside the left-edge zone all along.
        placeWindow(0, 200);
        press({3, 210});
        ASSERT_TRUE(sameWindow(snapper->window()));
        EXPECT_EQ(snapper->startFrame(), Rect(0, 200, 600, 400));
        dragBy(c.dx, c.dy);
        dragBy(0, 0); // a further event while not moving decides nothing new
        std::string label = std::to_string(c.dx) + ", " + std::to_string(c.dy);
        EXPECT_EQ(snapper->moving(), c.moves) << label;
        EXPECT_EQ(snapper->zone(), c.moves ? std::optional(WA::leftHalf) : std::nullopt) << label;
        EXPECT_EQ(zonePanel().isVisible(), c.moves) << label;
        release();
        advance(1);
        EXPECT_EQ(snaps.size(), c.moves ? 1u : 0u) << label;
    }
}

TEST_F(DragSnapperTest, ASizeChangeBeforeAnyMoveAbandonsTheGesture) {
    window->frame = Rect(0, 200, 600, 400);
    press({300, 210});
    // The window manager resizes from the left edge: origin and width change.
    window->frame = Rect(-0.5, 200, 600.5, 400);
    dragBy(0, 0);
    EXPECT_EQ(snapper->window(), nullptr);
    dragToAppKit({2, 450});
    EXPECT_FALSE(snapper->moving());
    EXPECT_EQ(snapper->zone(), std::nullopt);
    EXPECT_FALSE(zonePanel().isVisible());
    release();
    advance(1);
    EXPECT_TRUE(snaps.empty());
    EXPECT_TRUE(WindowManager::shared().history().empty());
}

TEST_F(DragSnapperTest, TheZoneFollowsTheDisplaysEdgesAndCornersAndTheWindowLandsThere) {
    // Display 1440×900, visible frame below a 25-point menu bar. Zones come
    // from the full frame: 6 points at the left and bottom, 7 at the right
    // and top; corners are 15 % of the height along the sides, the outer
    // tenths along the top and bottom.
    struct Case {
        Point pointer; // AppKit
        std::optional<WA> zone;
        Rect landed; // Accessibility coordinates
    };
    const Case cases[] = {
        {{2, 450}, WA::leftHalf, Rect(0, 25, 720, 875)},
        {{6, 450}, WA::leftHalf, Rect(0, 25, 720, 875)},
        {{6.5, 450}, std::nullopt, {}},
        {{1436, 450}, WA::rightHalf, Rect(720, 25, 720, 875)},
        {{1433, 450}, WA::rightHalf, Rect(720, 25, 720, 875)},
        {{1432.5, 450}, std::nullopt, {}},
        {{720, 897}, WA::maximize, Rect(0, 25, 1440, 875)},
        {{720, 893}, WA::maximize, Rect(0, 25, 1440, 875)},
        {{720, 892.5}, std::nullopt, {}},
        {{2, 890}, WA::topLeft, Rect(0, 25, 720, 438)},
        {{100, 897}, WA::topLeft, Rect(0, 25, 720, 438)},
        {{1340, 897}, WA::topRight, Rect(720, 25, 720, 438)},
        {{1436, 890}, WA::topRight, Rect(720, 25, 720, 438)},
        {{2, 10}, WA::bottomLeft, Rect(0, 462, 720, 438)},
        {{100, 2}, WA::bottomLeft, Rect(0, 462, 720, 438)},
        {{1436, 10}, WA::bottomRight, Rect(720, 462, 720, 438)},
        {{1400, 2}, WA::bottomRight, Rect(720, 462, 720, 438)},
        {{720, 2}, std::nullopt, {}}, // the middle of the bottom edge
        {{720, 450}, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        placeWindow(200, 200);
        grabAndMove();
        dragToAppKit(c.pointer);
        std::string label = "pointer " + std::to_string(c.pointer.x) + ", " + std::to_string(c.pointer.y);
        EXPECT_EQ(snapper->zone(), c.zone) << label;
        release();
        advance(1);
        if (!c.zone) {
            EXPECT_TRUE(snaps.empty()) << label;
            continue;
        }
        ASSERT_EQ(snaps.size(), 1u) << label;
        EXPECT_EQ(snaps[0].action, *c.zone) << label;
        EXPECT_EQ(window->frame, c.landed) << label;
    }
}

TEST_F(DragSnapperTest, TheWindowMovesFiftyMillisecondsAfterTheReleaseAndThenTheCallbackRuns) {
    grabAndMove();
    dragToAppKit({2, 450});
    Rect dropped = window->frame;
    release();
    const double releasedAt = now();
    EXPECT_FALSE(snapper->overlay().isVisible) << "the previews fade at once";
    EXPECT_EQ(snapper->window(), nullptr) << "the gesture is over";
    advanceTo(releasedAt + 0.049);
    EXPECT_TRUE(snaps.empty());
    EXPECT_TRUE(WindowManager::shared().history().empty());
    EXPECT_EQ(window->frame, dropped);
    advanceTo(releasedAt + 0.05);
    ASSERT_EQ(snaps.size(), 1u);
    EXPECT_EQ(WindowManager::shared().history().size(), 1u) << "the action went through the window manager";
    advance(1);
    EXPECT_EQ(snaps.size(), 1u) << "once per gesture";
    EXPECT_EQ(window->frame, Rect(0, 25, 720, 875));
}

TEST_F(DragSnapperTest, TheCallbackGetsTheDisplayUnderThePointerEvenWhenTheWindowManagerRefuses) {
    // A second display to the right; the window stays on the first while the
    // pointer runs ahead onto the second display's left edge.
    platform::Screen right = desktop.screens().addWithMenuBar(Rect(1440, 0, 1920, 1080), 0);
    struct Case {
        const char* name;
        bool fullScreen;
        std::optional<Rect> landed;
    };
    const Case cases[] = {
        {"applied: the window manager picks the window's own display", false, Rect(0, 25, 720, 875)},
        {"refused: a full-screen window does not move", true, std::nullopt},
    };
    for (const auto& c : cases) {
        placeWindow(200, 200);
        window->fullScreen = false;
        int beeps = desktop.workspace().beepCount();
        grabAndMove();
        input().postMouse(EventType::leftMouseDragged, {1442, 540});
        EXPECT_EQ(snapper->zone(), WA::leftHalf) << c.name;
        Rect before = window->frame;
        window->fullScreen = c.fullScreen;
        release();
        advance(1);
        ASSERT_EQ(snaps.size(), 1u) << c.name;
        EXPECT_TRUE(sameWindow(snaps[0].window)) << c.name;
        EXPECT_EQ(snaps[0].action, WA::leftHalf) << c.name;
        EXPECT_EQ(snaps[0].display, right) << c.name;
        EXPECT_EQ(snaps[0].display.frame, right.frame) << c.name;
        EXPECT_EQ(window->frame, c.landed.value_or(before)) << c.name;
        EXPECT_EQ(desktop.workspace().beepCount(), beeps + (c.fullScreen ? 1 : 0)) << c.name;
    }
}

TEST_F(DragSnapperTest, DraggingASnappedWindowOutRestoresItsSizeUnderTheGrabPoint) {
    struct Case {
        const char* name;
        bool setting;
        double nudgeAfterSnap; // moves the window off its snapped frame before the drag
        Rect afterFirstMove;
    };
    const Case cases[] = {
        // Grabbed a quarter of the way across; after a drag of (20, 10) the
        // window is back at 600×400 with the pointer (x = 200) a quarter of
        // the way across it, and its top edge where the drag put it.
        {"restored", true, 0, Rect(50, 35, 600, 400)},
        {"setting off", false, 0, Rect(20, 35, 720, 875)},
        {"not at its snapped frame", true, 10, Rect(30, 35, 720, 875)},
    };
    for (const auto& c : cases) {
        resetSharedInstances();
        set("restoreSizeOnDragOut", c.setting);
        placeWindow(200, 200);
        snapToTheLeftHalf();
        ASSERT_EQ(window->frame, Rect(0, 25, 720, 875)) << c.name;
        window->frame.origin.x += c.nudgeAfterSnap;
        const std::uint32_t number = window->number;
        ASSERT_TRUE(WindowManager::shared().originalFrames().count(number)) << c.name;

        press({window->frame.minX() + 180, 35});
        dragBy(20, 10);
        EXPECT_TRUE(snapper->moving()) << c.name;
        EXPECT_EQ(window->frame, c.afterFirstMove) << c.name;
        bool restored = c.afterFirstMove.size != Size{720, 875};
        EXPECT_EQ(WindowManager::shared().originalFrames().count(number), restored ? 0u : 1u)
            << c.name << ": a restored window no longer counts as snapped";
        dragBy(30, 0);
        EXPECT_EQ(window->frame.size, c.afterFirstMove.size) << c.name << ": only the first move restores";
        release();
    }
}

TEST_F(DragSnapperTest, AWindowPulledOutBeforeItsLandingIsJudgedGetsItsSizeBackAndStaysWithTheHand) {
    // A window that sizes in steps takes its tile's size a little short, and
    // late: the landing is judged a moment after the window got there. A
    // user who grabs it in that moment pulls a snapped window out. Whether
    // or not the size comes back, the hand has the window from then on.
    struct Case {
        const char* name;
        Size increments;
        double sizeSettleDelay;
        bool restoreSize;
    };
    const Case cases[] = {
        {"sized in steps, late", {7, 13}, 0.05, true},
        {"sized in steps, at once", {7, 13}, 0, true},
        {"exact size, late", {0, 0}, 0.05, true},
        {"sized in steps, late, size kept", {7, 13}, 0.05, false},
        {"exact size, late, size kept", {0, 0}, 0.05, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetSharedInstances();
        set("animate", false);
        set("restoreSizeOnDragOut", c.restoreSize);
        placeWindow(200, 200);
        window->resizeIncrements = c.increments;
        window->sizeSettleDelay = c.sizeSettleDelay;
        WindowManager::shared().perform(WA::leftHalf, axWindow());
        advance(0.07);
        ASSERT_EQ(window->frame.origin, (Point{0, 25}));
        ASSERT_LE(std::abs(window->frame.width() - 720), 7);
        const std::uint32_t number = window->number;
        const Size tileSize = window->frame.size;

        press({180, 35});
        dragBy(20, 10);
        ASSERT_TRUE(snapper->moving());
        advance(0.07);
        EXPECT_EQ(window->frame.size, c.restoreSize ? window->acceptedSize({600, 400}) : tileSize)
            << "the size from before the snap, or the one it had when grabbed";
        const Rect dragged = window->frame;
        // The landing's late judgement neither takes the window back to its
        // tile nor counts it as snapped where the hand has it now.
        advance(1);
        EXPECT_EQ(window->frame, dragged);
        const auto& snapped = WindowManager::shared().snappedFrames();
        EXPECT_TRUE(!snapped.count(number) || !Geometry::approxEqual(snapped.at(number), dragged, 3))
            << "kept as snapped where the hand has it";
        EXPECT_FALSE(WindowManager::shared().unsnapFrame(*axWindow(), dragged));
        release();
    }
}

TEST_F(DragSnapperTest, APressIsJudgedWhereItHappenedThoughThePointerHasGoneOnSince) {
    // On a loaded desktop the press's handlers run late: the hand has gone
    // on, off the window it pressed on, or the desktop's move has begun.
    placeWindow(200, 200);
    snapToTheLeftHalf();
    ASSERT_EQ(window->frame, Rect(0, 25, 720, 875));
    const Point goneOn[] = {{1000, 500}, {200, 60}};
    for (const Point& pointer : goneOn) {
        SCOPED_TRACE(testing::Message() << "pointer gone on to " << pointer);
        pressHandledLate({180, 35}, pointer);
        EXPECT_TRUE(sameWindow(snapper->window())) << "the window pressed on";
        EXPECT_EQ(snapper->startFrame(), Rect(0, 25, 720, 875));
        release();
    }

    pressHandledLate({180, 35}, {1000, 500});
    desktop.beginDesktopDrag(*window, {180, 35});
    dragBy(20, 10);
    ASSERT_TRUE(snapper->moving());
    EXPECT_EQ(window->frame.size, (Size{600, 400})) << "pulled out of its tile";
    release();
}

TEST_F(DragSnapperTest, TheRestoredSizeOutlastsTheDesktopsOwnMove) {
    // The desktop moves the window for the drag and puts back, at its next
    // motion, any size written by a plain write meanwhile.
    placeWindow(200, 200);
    snapToTheLeftHalf();
    ASSERT_EQ(window->frame, Rect(0, 25, 720, 875));

    pullOutOfTheTile();
    ASSERT_TRUE(snapper->moving());
    EXPECT_EQ(window->frame, Rect(50, 35, 600, 400)) << "restored under the grab point";
    for (int i = 0; i < 3; ++i) {
        dragBy(30, 5);
        EXPECT_EQ(window->frame.size, (Size{600, 400})) << "after motion " << i;
    }
    // The pointer holds the window where it did when the size came back.
    EXPECT_EQ(window->frame.origin, (Point{140, 50}));
    release();
}

TEST_F(DragSnapperTest, AWindowManagerThatLetsGoForTheRestoredSizeLeavesTheSnapperToMoveTheWindow) {
    // The desktop ends its move for the new size and never starts it again:
    // the window would stay where it was, in neither place.
    placeWindow(200, 200);
    snapToTheLeftHalf();
    ASSERT_EQ(window->frame, Rect(0, 25, 720, 875));
    window->desktopDragRestarts = false;
    desktopMoves = false;

    pullOutOfTheTile();
    ASSERT_TRUE(snapper->moving());
    EXPECT_EQ(window->frame, Rect(50, 35, 600, 400)) << "restored under the grab point";
    EXPECT_TRUE(snapper->followsThePointerItself());
    // Each motion takes it along at its restored size, the grab point
    // kept under the pointer.
    for (int i = 1; i <= 3; ++i) {
        dragBy(30, 5);
        EXPECT_EQ(window->frame, Rect(50 + 30 * i, 35 + 5 * i, 600, 400)) << "after motion " << i;
    }
    // To the right edge and dropped: it lands in the right half.
    dragToAppKit({1436, 450});
    EXPECT_EQ(snapper->zone(), WA::rightHalf);
    release();
    advance(1);
    EXPECT_EQ(window->frame, Rect(720, 25, 720, 875));
    EXPECT_FALSE(snapper->followsThePointerItself()) << "only until the release";

    // Where the desktop takes its move up again, it keeps moving the window.
    window->desktopDragRestarts = true;
    desktopMoves = true;
    press({900, 35});
    desktop.beginDesktopDrag(*window, {900, 35});
    dragBy(-20, 10);
    ASSERT_TRUE(snapper->moving());
    EXPECT_FALSE(snapper->followsThePointerItself());
    release();
}

TEST_F(DragSnapperTest, AMoveTheDesktopEndedWithoutAWordIsTakenUpAgainOnceTheHandMovesOn) {
    // The desktop ends its move for the restored size but keeps the pointer,
    // so the hand-over looks as if it went on: only the window left behind
    // at the next motions tells. It is put back under the pointer where the
    // hand held it, and moved on by the desktop, or by the snapper where
    // the desktop never moves it again. A window 601 wide is restored at
    // x 49.75 under the grab point: placed on whole pixels, it is still one
    // left behind.
    struct Case {
        const char* desktop;
        bool restarts;
        bool wholePixels;
        double width;
    };
    const Case cases[] = {{"takes its move up again when asked", true, false, 600},
                          {"never moves the window again", false, false, 600},
                          {"places windows on whole pixels", true, true, 601}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desktop);
        window->frame = Rect(200, 200, c.width, 400);
        window->wholePixels = c.wholePixels;
        snapToTheLeftHalf();
        ASSERT_EQ(window->frame, Rect(0, 25, 720, 875));
        window->desktopDragEndsQuietly = true;
        window->desktopDragRestarts = c.restarts;
        desktopMoves = false;

        pullOutOfTheTile();
        ASSERT_TRUE(snapper->moving());
        EXPECT_EQ(window->frame, Rect(50, 35, c.width, 400)) << "restored under the grab point";
        EXPECT_FALSE(snapper->followsThePointerItself());
        // Less than the distance that tells: nothing is asked yet.
        dragBy(2, 1);
        EXPECT_EQ(window->frame, Rect(50, 35, c.width, 400));
        dragBy(30, 5);
        EXPECT_EQ(window->frame, Rect(82, 41, c.width, 400)) << "back under the pointer where the hand held it";
        EXPECT_EQ(snapper->followsThePointerItself(), !c.restarts);
        dragBy(30, 5);
        EXPECT_EQ(window->frame, Rect(112, 46, c.width, 400));
        release();
        advance(1);
        EXPECT_FALSE(snapper->followsThePointerItself());
        window->desktopDragEndsQuietly = false;
        window->desktopDragRestarts = true;
        window->wholePixels = false;
        desktopMoves = true;
    }
    // A desktop whose move goes on is left to it: nothing is asked again.
    window->frame = Rect(200, 200, 600, 400);
    snapToTheLeftHalf();
    pullOutOfTheTile();
    for (int i = 0; i < 3; ++i) dragBy(30, 5);
    EXPECT_EQ(window->frame, Rect(140, 50, 600, 400));
    EXPECT_FALSE(snapper->followsThePointerItself());
    release();
}

TEST_F(DragSnapperTest, APointerTheWindowManagerWarpsToTheOppositeEdgeKeepsTheZoneTheHandReached) {
    // Window managers that switch workspaces at a screen edge carry the
    // window over and put the pointer at the opposite edge. The hand is
    // still where it was: its zone stays, and later motions count from it.
    struct Case {
        const char* name;
        Point reached, warpedTo; // AppKit
        WA zone;
        Rect landed;
    };
    const Case cases[] = {
        {"left edge", {2, 450}, {1439, 450}, WA::leftHalf, Rect(0, 25, 720, 875)},
        {"top right corner", {1436, 890}, {0, 890}, WA::topRight, Rect(720, 25, 720, 438)},
        {"bottom edge of the right side", {1436, 10}, {1436, 899}, WA::bottomRight, Rect(720, 462, 720, 438)},
    };
    for (const Case& c : cases) {
        placeWindow(200, 200);
        grabAndMove();
        dragToAppKit(c.reached);
        ASSERT_EQ(snapper->zone(), c.zone) << c.name;
        dragToAppKit(c.warpedTo);
        EXPECT_EQ(snapper->zone(), c.zone) << c.name << ": warped";
        // Warped back by the next press against the edge.
        dragToAppKit(c.reached);
        EXPECT_EQ(snapper->zone(), c.zone) << c.name << ": back";
        dragToAppKit(c.warpedTo);
        release();
        advance(1);
        ASSERT_EQ(snaps.size(), 1u) << c.name;
        EXPECT_EQ(snaps[0].action, c.zone) << c.name;
        EXPECT_EQ(window->frame, c.landed) << c.name;
    }

    // After a warp the hand moves on: it leaves the zone as it goes.
    placeWindow(200, 200);
    grabAndMove();
    dragToAppKit({2, 450});
    dragToAppKit({1439, 450});
    dragToAppKit({1539, 450});
    EXPECT_EQ(snapper->zone(), std::nullopt) << "100 points away from the left edge";
    release();
    advance(1);
    EXPECT_TRUE(snaps.empty());

    // A quick hand that crosses the display without starting at an edge
    // is followed as it is.
    placeWindow(200, 200);
    grabAndMove();
    dragToAppKit({40, 450});
    dragToAppKit({1436, 450});
    EXPECT_EQ(snapper->zone(), WA::rightHalf);
    release();
}

TEST_F(DragSnapperTest, AWarpIsToldFromTheHandByTheWayThePointerWasGoing) {
    // Motion comes in bursts: the last pointer read before a warp may be
    // far from the edge the hand pushed against, and a window manager may
    // warp before the pointer reaches the edge's zone. A pointer that lands
    // across the display on the outermost pixel of the edge it was going
    // away from was put there; one that gets there going that way is the
    // hand's.
    struct Case {
        const char* name;
        std::vector<Point> path; // AppKit, after the window moves
        WA zone;
        Rect landed;
    };
    const Case cases[] = {
        {"read last far from the right edge",
         {{900, 850}, {1380, 880}, {0, 880}},
         WA::topRight,
         Rect(720, 25, 720, 438)},
        {"read last far from the left edge", {{600, 450}, {60, 450}, {1439, 450}}, WA::leftHalf, Rect(0, 25, 720, 875)},
        {"warped before the edge's zone", {{300, 450}, {9, 450}, {1439, 450}}, WA::leftHalf, Rect(0, 25, 720, 875)},
        // Held against the edge: put back there and warped again, with
        // small moves along the edge in between.
        {"warped again and again",
         {{1380, 880}, {0, 880}, {1436, 880}, {1433, 880}, {0, 880}, {1433, 880}, {0, 880}},
         WA::topRight,
         Rect(720, 25, 720, 438)},
        {"a quick hand going to the left edge",
         {{1380, 450}, {1000, 450}, {0, 450}},
         WA::leftHalf,
         Rect(0, 25, 720, 875)},
        {"a quick hand going to the right edge",
         {{100, 450}, {500, 450}, {1439, 450}},
         WA::rightHalf,
         Rect(720, 25, 720, 875)},
    };
    for (const Case& c : cases) {
        placeWindow(200, 200);
        grabAndMove();
        for (const Point& p : c.path) dragToAppKit(p);
        EXPECT_EQ(snapper->zone(), c.zone) << c.name;
        release();
        advance(1);
        ASSERT_EQ(snaps.size(), 1u) << c.name;
        EXPECT_EQ(snaps[0].action, c.zone) << c.name;
        EXPECT_EQ(window->frame, c.landed) << c.name;
    }
}

TEST_F(DragSnapperTest, OnlyStandardWindowsWithAReadableFrameAreFollowed) {
    struct Case {
        const char* name;
        std::optional<std::string> subrole; // none: the read fails
        bool positionReadable;
        bool followed; // stored at mouse-down
    };
    const Case cases[] = {
        {"dialog", "AXDialog", true, false},
        {"floating panel", "AXFloatingWindow", true, false},
        {"system dialog", "AXSystemDialog", true, false},
        {"no subrole", std::nullopt, true, false},
        {"unreadable frame", "AXStandardWindow", false, true},
    };
    for (const auto& c : cases) {
        placeWindow(200, 200);
        window->overrides.clear();
        window->subrole = c.subrole.value_or("AXStandardWindow");
        if (!c.subrole) desktop.failRead(window->element(), "AXSubrole", platform::AXError::noValue);
        if (!c.positionReadable) desktop.failRead(window->element(), "AXPosition", platform::AXError::cannotComplete);
        press({300, 210});
        EXPECT_EQ(snapper->window() != nullptr, c.followed) << c.name;
        EXPECT_EQ(snapper->startFrame(), std::nullopt) << c.name;
        dragBy(5, 5);
        dragToAppKit({2, 450});
        EXPECT_FALSE(snapper->moving()) << c.name;
        EXPECT_FALSE(zonePanel().isVisible()) << c.name;
        release();
        advance(1);
        EXPECT_TRUE(snaps.empty()) << c.name;
        EXPECT_TRUE(WindowManager::shared().history().empty()) << c.name;
    }
}

TEST_F(DragSnapperTest, ReleasingOutsideEveryZoneOrOffEveryDisplayOnlyFadesThePreviews) {
    struct Case {
        const char* name;
        Point releasedAt; // AppKit; the pointer gets there without a drag event
    };
    // The pointer left the zone with a drag event in the first case; in the
    // second it leaves every display between the last drag and the release.
    const Case cases[] = {{"outside every zone", {720, 450}}, {"on no display", {-50, 450}}};
    for (const auto& c : cases) {
        placeWindow(200, 200);
        grabAndMove();
        dragToAppKit({2, 450});
        ASSERT_TRUE(snapper->overlay().isVisible) << c.name;
        if (c.releasedAt.x >= 0) dragToAppKit(c.releasedAt);
        input().setMouseLocation(c.releasedAt);
        release();
        EXPECT_FALSE(snapper->overlay().isVisible) << c.name;
        advance(0.12);
        EXPECT_FALSE(zonePanel().isVisible()) << c.name;
        EXPECT_FALSE(ghostPanel().isVisible()) << c.name;
        advance(1);
        EXPECT_TRUE(snaps.empty()) << c.name;
        EXPECT_TRUE(WindowManager::shared().history().empty()) << c.name;
    }
}

TEST_F(DragSnapperTest, StartingTwiceKeepsOneMonitorAndStoppingReleasesIt) {
    snapper->start();
    EXPECT_EQ(input().monitorMasks(), std::vector<platform::EventMask>{0x46});
    EXPECT_TRUE(snapper->isRunning());
    snapper->stop();
    EXPECT_EQ(input().monitorCount(), 0u);
    EXPECT_FALSE(snapper->isRunning());
    grabAndMove();
    EXPECT_EQ(snapper->window(), nullptr) << "no monitor, no gesture";
    snapper->stop(); // stopping twice is harmless
    snapper->start();
    EXPECT_EQ(input().monitorCount(), 1u);
    grabAndMove();
    EXPECT_TRUE(snapper->moving());
}

TEST_F(DragSnapperTest, StoppingDuringADragHidesThePreviewsAndForgetsTheGesture) {
    grabAndMove();
    dragToAppKit({2, 450});
    ASSERT_TRUE(zonePanel().isVisible());
    ASSERT_TRUE(ghostPanel().isVisible());
    snapper->stop();
    EXPECT_FALSE(snapper->overlay().isVisible);
    EXPECT_EQ(snapper->window(), nullptr);
    EXPECT_FALSE(snapper->moving());
    EXPECT_EQ(snapper->zone(), std::nullopt);
    advance(0.12);
    EXPECT_FALSE(zonePanel().isVisible());
    EXPECT_FALSE(ghostPanel().isVisible());
    release();
    advance(1);
    EXPECT_TRUE(snaps.empty());
}

TEST_F(DragSnapperTest, ADropOutlivesTheSnapperButItsCallbackDoesNot) {
    grabAndMove();
    dragToAppKit({1436, 450});
    release();
    snapper.reset();
    EXPECT_EQ(input().monitorCount(), 0u) << "a snapper that goes gives its monitor back";
    advance(1);
    EXPECT_EQ(window->frame, Rect(720, 25, 720, 875)) << "the drop holds the window itself";
    EXPECT_TRUE(snaps.empty());
}

} // namespace
} // namespace halvorin
