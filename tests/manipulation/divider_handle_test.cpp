// The divider handle on the simulated desktop: which seams the pointer finds,
// when the handle shows and leaves, dragging it with both panes' minimum,
// the even split, the swap, the ratio it remembers, and its gestures.
#include "engine/PairMemory.h"
#include "engine/SnapGroups.h"
#include "engine/WindowManager.h"
#include "manipulation/DividerHandle.h"
#include "picker/SnapPicker.h"
#include "support/EngineFixture.h"

#include <functional>
#include <vector>

namespace halvorin {
namespace {

using platform::EventType;
using Seam = PairMemory::Seam;

// Each test starts with two grouped windows of two programs meeting at x = 720 on a 1440×900
// display, with the handle already started. Tests drive the handle from two sides: pointer events
// posted to the simulated desktop go through the hover check, while presses and drags are given
// straight to the handle's view in local coordinates. Time passes only through advance(), so every
// wait below decides whether a check, an entrance or a fade has had time to happen.
class DividerHandleTest : public test::EngineFixture {
protected:
    static constexpr std::int32_t kEditor = 10, kBrowser = 20, kNotes = 30;
    // The keys under which the tests read and set the pair's remembered ratio. The left window's
    // program comes first, as the ratio is the first pane's share.
    const std::optional<std::string> kEditorId = "org.example.editor";
    const std::optional<std::string> kBrowserId = "org.example.browser";

    // The windows and their group are in place before the handle starts. The seam runs from y 25,
    // below the menu bar, to y 900.
    void SetUp() override {
        EngineFixture::SetUp();
        addStandardScreen();
        addApp(kEditor, "Editor");
        addApp(kBrowser, "Browser");
        addApp(kNotes, "Notes");
        left = &desktop.addWindow(kEditor, Rect(0, 25, 720, 875), "left");
        right = &desktop.addWindow(kBrowser, Rect(720, 25, 720, 875), "right");
        group({left, right});
        handle = std::make_unique<DividerHandle>();
        handle->start();
    }
    void TearDown() override {
        // Destroyed here and not with the fixture object, because members go only after the base
        // TearDown has already run.
        handle.reset();
        EngineFixture::TearDown();
    }

    static AXWindowRef ax(const sim::Window* w) { return AXWindow::make(w->element(), w->pid); }
    // Puts the group straight into the shared list, with no snap needed to form it. The pair
    // counts as grouped whatever frames a test gives its windows later.
    void group(std::vector<sim::Window*> windows) {
        std::vector<AXWindowRef> members;
        for (auto* w : windows) members.push_back(ax(w));
        SnapGroups::shared().groups.push_back(std::make_shared<SnapGroup>("g", members));
    }
    // Frames changed: the window list and the handle's frame cache both
    // renew within this.
    void settle() { advance(0.3); }

    // Turns a point with y counted down from the top of the first display, 900 points high, into
    // one with y counted up from its bottom: (720, 400) becomes (720, 500). The second display in
    // the two-display test is measured from the same origin, so the same flip holds there.
    static Point appKit(Point axPoint) { return {axPoint.x, 900 - axPoint.y}; }
    // The pointer comes to rest at an Accessibility point; the hover check
    // has run once this returns.
    void hover(Point axPoint) {
        desktop.input().postMouse(EventType::mouseMoved, appKit(axPoint));
        // Longer than the interval between two hover checks, so a check held back by an earlier
        // one has run too. Waits that follow a hover() start 0.07 s after the pointer event.
        advance(0.07);
    }
    platform::Panel& panel() { return handle->panel(); }
    // Visibility alone is not enough: a handle that fades out reads alpha 0 before its panel is
    // gone.
    bool fullyShown() { return panel().isVisible() && panel().contentAlpha() == 1; }
    HandleView& view() { return handle->handleView(); }
    Size bounds() { return panel().frame().size; }
    Point centre() { return {bounds().width / 2, bounds().height / 2}; }
    // A point on the bar, away from the swap button.
    Point onBar() { return handle->model().vertical() ? Point{centre().x, 40} : Point{40, centre().y}; }

    // A press and release at `local` with no motion between.
    void click(Point local, int clickCount = 1) {
        // The last argument is the press's screen position, from which a drag would be measured.
        // No mouseDragged follows, so its value does not matter here.
        view().mouseDown(local, bounds(), clickCount, {500, 500});
        view().mouseUp(local, bounds());
    }
    void showOn(Point axPoint) {
        hover(axPoint);
        advance(0.2);
        // A failed ASSERT leaves only this helper, not the test that called it. A caller that must
        // not go on wraps the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(fullyShown()) << "at " << axPoint;
    }

    sim::Window* left = nullptr;
    sim::Window* right = nullptr;
    std::unique_ptr<DividerHandle> handle;
};

// On a display with more pixels to a point the handle is as thick in points,
// so that its knob fits, and still runs the seam's length in pixels.
TEST_F(DividerHandleTest, OnAScaledDisplayTheHandleIsAsThickInPointsAlongTheWholeSeam) {
    for (const double scale : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE(scale);
        scaleScreens(scale);
        ASSERT_NO_FATAL_FAILURE(showOn({720, 400}));
        // The thickness grows with the scale while the length stays the seam's 875. At 1.5 the
        // left edge would be 720 - 19.5 = 700.5, which is why the expected frame is made integral;
        // at 2 it is 694, with a width of 52.
        EXPECT_EQ(panel().frame(), Rect(720 - 13 * scale, 0, 26 * scale, 875).integral()) << "on whole pixels";
        // Away long enough for it to leave.
        hover({300, 400});
        advance(1);
        ASSERT_FALSE(panel().isVisible());
    }
}

TEST_F(DividerHandleTest, FindsTheSeamOfAGroupedPairOnlyNearItAndAlongTheirSharedSpan) {
    // One layout and one pointer position. The defaults let a row that expects no handle end after
    // `shown`, since its other fields are not compared.
    struct Row {
        const char* name;
        std::function<void()> stage;
        Point pointer;
        bool shown;
        bool vertical = true;
        // The seam's place across its own direction: x for windows side by side, y for stacked
        // ones. The span lies on the other axis, and both are in Accessibility coordinates.
        double position = 0;
        double spanStart = 0, spanEnd = 0;
    };
    // Shared by the rows' stage functions, which capture it by reference, and the loop, which
    // destroys the window before the next row. Without that, a window covering the seam in one row
    // would still cover it in the next.
    sim::Window* notes = nullptr;
    const Row rows[] = {
        {"side by side, on the first window's edge", [] {}, {715, 400}, true, true, 720, 25, 900},
        {"over the second window's edge", [] {}, {725, 400}, true, true, 720, 25, 900},
        {"10 points off the seam", [] {}, {730, 400}, true, true, 720, 25, 900},
        {"10.5 points off", [] {}, {730.5, 400}, false},
        {"gap 12: within 10 of the gap's midpoint",
         [&] {
             set("gap", 12.0);
             // The windows end at 714 and begin at 726, so the seam is taken at the midpoint, 720.
             // The pointer at 710 is exactly 10 points from it, though only 4 from the left
             // window's edge.
             left->frame = Rect(0, 25, 714, 875);
             right->frame = Rect(726, 25, 714, 875);
         },
         {710, 400},
         true,
         true,
         720,
         25,
         900},
        {"gap 12: windows 20 points apart still count as neighbours",
         [&] {
             set("gap", 12.0);
             left->frame = Rect(0, 25, 700, 875);
             right->frame = Rect(720, 25, 720, 875);
         },
         {710, 400},
         true,
         true,
         710,
         25,
         900},
        {"gap 12: 21 points apart are not",
         [&] {
             set("gap", 12.0);
             // The midpoint is now 710.5, half a point from the pointer. Only the distance between
             // the windows can rule this seam out.
             left->frame = Rect(0, 25, 700, 875);
             right->frame = Rect(721, 25, 719, 875);
         },
         {710, 400},
         false},
        {"only along the shared span", [&] { right->frame = Rect(720, 25, 720, 400); }, {720, 600}, false},
        {"the shared span is the shorter window's",
         [&] { right->frame = Rect(720, 25, 720, 400); },
         {720, 300},
         true,
         true,
         720,
         25,
         425},
        {"stacked",
         [&] {
             // The upper window ends at 25 + 437 = 462, where the lower one begins. The pointer at
             // y 470 is 8 points below that seam, and the span now runs along x.
             left->frame = Rect(0, 25, 1440, 437);
             right->frame = Rect(0, 462, 1440, 438);
         },
         {300, 470},
         true,
         false,
         462,
         0,
         1440},
        {"a third window covers the seam where the pointer is",
         [&] { notes = &desktop.addWindow(kNotes, Rect(600, 300, 300, 200), "notes"); },
         {720, 400},
         false},
        {"and leaves it free elsewhere",
         [&] { notes = &desktop.addWindow(kNotes, Rect(600, 300, 300, 200), "notes"); },
         {720, 600},
         true,
         true,
         720,
         25,
         900},
        {"the desktop shows through the gap",
         [&] {
             set("gap", 12.0);
             // The gap is 20 points wide and the pointer stands in its middle, over neither
             // member. A check that asked for a member under the pointer would miss this seam.
             left->frame = Rect(0, 25, 710, 875);
             right->frame = Rect(730, 25, 710, 875);
         },
         {720, 400},
         true,
         true,
         720,
         25,
         900},
        {"another program's window shows through the gap",
         [&] {
             set("gap", 12.0);
             left->frame = Rect(0, 25, 710, 875);
             right->frame = Rect(730, 25, 710, 875);
             notes = &desktop.addWindow(kNotes, Rect(650, 200, 140, 400), "notes");
             // The new window would otherwise lie in front of the pair. Raising both members after
             // adding it leaves it visible only through the gap from 710 to 730.
             desktop.raise(*left);
             desktop.raise(*right);
         },
         {720, 400},
         false},
        {"a member whose frame cannot be read has no seam",
         [&] { right->overrides["AXSize"].readError = platform::AXError::cannotComplete; },
         {720, 400},
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The old handle has to be gone before the next layout is staged. If it were still up, a
        // row that expects no handle would find the last row's panel, and one that expects it
        // would pass without a new hover.
        handle->stop();
        advance(1);
        set("gap", 0.0);
        left->frame = Rect(0, 25, 720, 875);
        right->frame = Rect(720, 25, 720, 875);
        right->overrides.clear();
        if (notes) desktop.destroyWindow(*notes);
        notes = nullptr;
        row.stage();
        // Has to come after the stage function and before the hover, or the handle would judge the
        // pointer by the frames of the row before.
        settle();
        handle->start();
        hover(row.pointer);
        EXPECT_EQ(panel().isVisible(), row.shown);
        if (!row.shown || !handle->border()) continue;
        const auto& b = *handle->border();
        EXPECT_EQ(b.first->windowNumber(), left->number) << "the left or upper window is first";
        EXPECT_EQ(b.vertical, row.vertical);
        EXPECT_EQ(b.position, row.position);
        EXPECT_EQ(b.spanStart, row.spanStart);
        EXPECT_EQ(b.spanEnd, row.spanEnd);
        // 26 points across the seam, along the whole shared span, AppKit coordinates.
        const double length = row.spanEnd - row.spanStart;
        // The panel's y is counted upwards, so it starts from the lower end of the span. The row
        // with a span of 25 to 425 gives y 900 - 425 = 475 and height 400; the stacked row at 462
        // gives y 900 - 462 - 13 = 425 and height 26.
        const Rect expected = row.vertical ? Rect(row.position - 13, 900 - row.spanEnd, 26, length)
                                           : Rect(row.spanStart, 900 - row.position - 13, length, 26);
        EXPECT_EQ(panel().frame(), expected.integral());
        EXPECT_EQ(handle->model().vertical(), row.vertical);
    }
}

TEST_F(DividerHandleTest, FindsASeamThatRunsAcrossTwoDisplays) {
    // A taller second display to the right, level with the first at the
    // top and reaching 180 points lower.
    desktop.screens().add(Rect(1440, -180, 1280, 1080), Rect(1440, -180, 1280, 1080));
    left->frame = Rect(720, 25, 720, 875);
    // This window spans the whole height of its display, 0 to 1080, and the left one only 25 to
    // 900. The shared span is therefore the left window's.
    right->frame = Rect(1440, 0, 640, 1080);
    settle();
    // Five points past the seam, so the pointer is on the second display while the first member is
    // on the other.
    hover({1445, 500});
    ASSERT_TRUE(panel().isVisible());
    ASSERT_TRUE(handle->border());
    EXPECT_EQ(handle->border()->position, 1440);
    EXPECT_EQ(handle->border()->spanStart, 25);
    EXPECT_EQ(handle->border()->spanEnd, 900);
    EXPECT_EQ(panel().frame(), Rect(1427, 0, 26, 875));
}

TEST_F(DividerHandleTest, ShowsFromWhereThePointerArrivedStaysNearbyAndLeavesWhenThePointerHasGone) {
    // Posted without hover() so that no time passes and the first moment of the entrance can be
    // seen. No check ran shortly before, so this one runs within the event. The pointer is 218.75
    // points down a seam of 875, which gives the anchor 0.25.
    desktop.input().postMouse(EventType::mouseMoved, appKit({720, 25 + 875 * 0.25}));
    ASSERT_TRUE(panel().isVisible());
    EXPECT_EQ(handle->model().anchor(), 0.25) << "the bar grows from where the pointer came";
    EXPECT_FALSE(handle->model().grown()) << "the entrance starts collapsed";
    EXPECT_TRUE(handle->model().shimmering());
    EXPECT_EQ(panel().level(), platform::panelLevel::kFloating);
    EXPECT_FALSE(panel().ignoresMouseEvents());
    // The bar grows in a later turn of the main queue, not in the event that shows it. The
    // collapsed state has to exist first for the spring to start from it.
    advance(0.001);
    EXPECT_TRUE(handle->model().grown());
    EXPECT_TRUE(handle->model().growAnimated()) << "sprung out";
    advance(0.15);
    ASSERT_TRUE(fullyShown());

    // Along the seam it does not enter again; within 8 points of it, it stays.
    hover({720, 700});
    EXPECT_EQ(handle->model().anchor(), 0.25);
    // The panel's left edge is at 720 - 13 = 707, so this is 21 points from the seam. That is too
    // far to bring the handle up, yet near enough to keep it.
    hover({707 - 8, 500});
    EXPECT_FALSE(handle->hidePending()) << "8 points beside the handle is in its keep zone";

    // Off the seam: leaves after 0.3 s and a 0.12 s fade; back in time, it stays.
    hover({600, 500});
    EXPECT_TRUE(handle->hidePending());
    // With the 0.07 s inside hover() this makes 0.27 s off the seam, just short of the 0.3 s after
    // which the handle leaves.
    advance(0.2);
    hover({718, 500});
    EXPECT_FALSE(handle->hidePending());
    advance(1);
    EXPECT_TRUE(fullyShown());
    hover({600, 500});
    // Brings the time off the seam to 0.29 s, and the next step to 0.31 s, so the two checks stand
    // on either side of the limit.
    advance(0.22);
    EXPECT_TRUE(fullyShown());
    advance(0.02);
    EXPECT_TRUE(handle->model().leaving());
    EXPECT_EQ(panel().contentAlpha(), 0) << "fading out";
    advance(0.15);
    EXPECT_FALSE(panel().isVisible());
    EXPECT_FALSE(handle->model().shimmering());
    EXPECT_FALSE(handle->border());

    // A click in another window hides it at once, with a fade; the picker
    // opening hides it too.
    showOn({720, 500});
    desktop.input().postMouse(EventType::leftMouseDown, appKit({300, 300}));
    desktop.input().postMouse(EventType::leftMouseUp, appKit({300, 300}));
    EXPECT_EQ(panel().contentAlpha(), 0);
    advance(0.2);
    EXPECT_FALSE(panel().isVisible());
    showOn({720, 510});
    SnapPicker::shared().showArea(Rect(720, 25, 720, 875), "Some picker", {}, nullptr);
    ASSERT_TRUE(SnapPicker::shared().panel());
    // The pointer is still on the seam, where it would normally keep the handle up, so the open
    // picker alone makes it leave.
    hover({720, 520});
    EXPECT_EQ(panel().contentAlpha(), 0) << "the picker is open";
}

TEST_F(DividerHandleTest, HoverIsCheckedAtMostEveryIntervalAndNotAtAllWithoutGroups) {
    // Straight onto the seam after a check elsewhere: the next check waits for the interval.
    desktop.input().postMouse(EventType::mouseMoved, appKit({300, 300}));
    advance(0.03);
    desktop.input().postMouse(EventType::mouseMoved, appKit({720, 300}));
    EXPECT_FALSE(panel().isVisible());
    // No further event arrives. The check put off by the interval has to run by itself and look at
    // where the pointer is then; otherwise a pointer that stops on the seam would never bring up
    // the handle.
    advance(0.04);
    EXPECT_TRUE(panel().isVisible()) << "where the pointer came to rest";

    handle->stop();
    advance(1);
    EXPECT_FALSE(panel().isVisible());
    SnapGroups::shared().groups.clear();
    handle->start();
    hover({720, 400});
    EXPECT_FALSE(panel().isVisible()) << "no groups, no seams";

    // Reduce Motion: the bar is there at once and does not shimmer.
    group({left, right});
    desktop.workspace().setReduceMotion(true);
    hover({721, 400});
    ASSERT_TRUE(panel().isVisible());
    EXPECT_FALSE(handle->model().shimmering());
    // The bar still grows in the next turn of the queue, only without the spring.
    advance(0.001);
    EXPECT_TRUE(handle->model().grown());
    EXPECT_FALSE(handle->model().growAnimated());
}

TEST_F(DividerHandleTest, DraggingResizesBothWindowsKeepingEachAtLeast280Points) {
    struct Row {
        const char* name;
        Rect first, second;
        // Because y counts upwards here, a negative height drags the seam down the screen: (0,
        // -100) makes the upper window 100 points taller.
        Size drag; // screen points, y up
        Rect firstAfter, secondAfter;
        double moved; // how far the seam went, down or right, before rounding
    };
    // In the first row 300 points are asked for, but the second window can give up only 400 - 280
    // = 120. In the second row the seam lands at 399.6; both frames are widened to whole points,
    // so the first ends at 400, the second begins at 399, and they overlap by one point. In the
    // third row the pair is 550 wide, less than two minimums of 280: the second gets its 280, the
    // first the remaining 270, and the seam moves 30 towards the first.
    const Row rows[] = {
        {"towards the second, as far as it goes",
         {0, 25, 500, 875},
         {500, 25, 400, 875},
         {300, 0},
         {0, 25, 620, 875},
         {620, 25, 280, 875},
         120},
        {"towards the first",
         {0, 25, 500, 875},
         {500, 25, 400, 875},
         {-100.4, 30},
         {0, 25, 400, 875},
         {399, 25, 501, 875},
         -100.4},
        {"both minimums cannot hold: the second keeps its own",
         {0, 25, 300, 875},
         {300, 25, 250, 875},
         {-50, 0},
         {0, 25, 270, 875},
         {270, 25, 280, 875},
         -30},
        {"stacked, dragged down: the upper window grows",
         {0, 25, 1440, 437},
         {0, 462, 1440, 438},
         {0, -100},
         {0, 25, 1440, 537},
         {0, 562, 1440, 338},
         100},
        {"stacked, dragged up: the lower window grows",
         {0, 25, 1440, 437},
         {0, 462, 1440, 438},
         {0, 50},
         {0, 25, 1440, 387},
         {0, 412, 1440, 488},
         -50},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        handle->stop();
        advance(1);
        left->frame = row.first;
        right->frame = row.second;
        settle();
        handle->start();
        // Windows side by side share their top edge; stacked ones do not.
        const bool vertical = row.first.minY() == row.second.minY();
        hover(vertical ? Point{row.first.maxX(), 400} : Point{400, row.second.minY()});
        ASSERT_TRUE(handle->border());
        const Rect panelBefore = panel().frame();
        view().mouseDown(onBar(), bounds(), 1, {500, 500});
        EXPECT_TRUE(handle->dragging());
        EXPECT_TRUE(handle->model().active());
        view().mouseDragged({500 + row.drag.width, 500 + row.drag.height});
        EXPECT_EQ(left->frame, row.firstAfter);
        EXPECT_EQ(right->frame, row.secondAfter);
        // `moved` counts down for a stacked pair while the panel's y counts up, hence the minus
        // sign. The panel takes the exact distance, -100.4 in the second row, though the windows
        // are on whole points.
        EXPECT_EQ(panel().frame(), vertical ? panelBefore.offsetBy(row.moved, 0) : panelBefore.offsetBy(0, -row.moved))
            << "the handle follows the seam";
        // Hover and clicks elsewhere do nothing mid-drag.
        hover({100, 100});
        EXPECT_FALSE(handle->hidePending());
        view().mouseUp(onBar(), bounds());
        EXPECT_FALSE(handle->dragging());
        EXPECT_FALSE(handle->model().active());
        EXPECT_TRUE(panel().isVisible());
    }
}

TEST_F(DividerHandleTest, ARealDragRemembersTheFirstPanesShareAndAFailedOneRemembersNothing) {
    set("gap", 10.0);
    left->frame = Rect(0, 25, 700, 875);
    right->frame = Rect(710, 25, 500, 875);
    settle();
    showOn({705, 400});
    view().mouseDown(onBar(), bounds(), 1, {500, 500});
    view().mouseDragged({600, 500});
    // Back to where the press was, so the drag ends with no net distance. It still counts as a
    // real one, because there was motion between press and release.
    view().mouseDragged({500, 500});
    view().mouseUp(onBar(), bounds());
    ASSERT_TRUE(PairMemory::ratio(kEditorId, kBrowserId, Seam::vertical));
    // The share is taken of the whole pair with its gap: 700 + 10 + 500 = 1210, which gives about
    // 0.579.
    EXPECT_DOUBLE_EQ(*PairMemory::ratio(kEditorId, kBrowserId, Seam::vertical), 700.0 / 1210);
    EXPECT_FALSE(PairMemory::ratio(kEditorId, kBrowserId, Seam::horizontal)) << "kept apart by orientation";

    // The windows cannot be read when the press comes, though they can by
    // the release: nothing moves and no ratio is stored.
    PairMemory::setRatio(0.5, kEditorId, kBrowserId, Seam::vertical);
    right->overrides["AXPosition"].readError = platform::AXError::cannotComplete;
    view().mouseDown(onBar(), bounds(), 1, {500, 500});
    right->overrides.clear();
    EXPECT_FALSE(handle->dragging());
    view().mouseDragged({380, 500});
    view().mouseUp(onBar(), bounds());
    EXPECT_EQ(left->frame, Rect(0, 25, 700, 875));
    EXPECT_FALSE(PairMemory::ratio(kEditorId, kBrowserId, Seam::vertical));

    // Stopped mid-drag: the handle goes, and the release that follows stores nothing.
    view().mouseDown(onBar(), bounds(), 1, {500, 500});
    view().mouseDragged({380, 500});
    // The pointer went from 500 to 380, 120 points to the left, so the window really was being
    // resized when the handle stopped.
    EXPECT_EQ(left->frame.width(), 580);
    handle->stop();
    EXPECT_FALSE(handle->dragging());
    view().mouseUp(onBar(), bounds());
    advance(0.2);
    EXPECT_FALSE(panel().isVisible());
    EXPECT_FALSE(PairMemory::ratio(kEditorId, kBrowserId, Seam::vertical));
}

TEST_F(DividerHandleTest, ADoubleClickSplitsThePairEvenlyAnimatedAndUndoable) {
    set("gap", 10.0);
    left->frame = Rect(0, 25, 700, 875);
    right->frame = Rect(710, 25, 500, 875);
    PairMemory::setRatio(0.6, kEditorId, kBrowserId, Seam::vertical);
    settle();
    showOn({705, 400});
    const std::size_t history = WindowManager::shared().history().size();
    // The first click of a double-click is a drag of no length.
    click(onBar(), 1);
    click(onBar(), 2);
    EXPECT_GT(WindowManager::shared().movesInFlight(), 0u) << "animated";
    EXPECT_EQ(WindowManager::shared().history().size(), history + 1) << "one undo step";
    EXPECT_FALSE(PairMemory::ratio(kEditorId, kBrowserId, Seam::vertical)) << "an even split forgets the ratio";
    EXPECT_TRUE(handle->model().leaving());
    advance(2);
    // The pair covers 1210 points; without the gap of 10, each window gets 600 and the second
    // begins at 610. The outer edges of the pair stay where they were.
    EXPECT_EQ(left->frame, Rect(0, 25, 600, 875));
    EXPECT_EQ(right->frame, Rect(610, 25, 600, 875));
    EXPECT_FALSE(panel().isVisible());

    // One undo has to bring back both windows, as the split is a single step in the history.
    WindowManager::shared().undo();
    advance(2);
    EXPECT_EQ(left->frame, Rect(0, 25, 700, 875));
    EXPECT_EQ(right->frame, Rect(710, 25, 500, 875));

    // Stacked: heights split, the lower window starting below the gap.
    left->frame = Rect(0, 25, 1440, 500);
    right->frame = Rect(0, 535, 1440, 365);
    settle();
    showOn({400, 530});
    click(onBar(), 2);
    advance(2);
    // From 25 to 900 there are 875 points; less the gap, each window gets 432.5. The upper one
    // ends at 457.5 and the lower one begins at 467.5, and widening both to whole points makes
    // each 433 high.
    EXPECT_EQ(left->frame, Rect(0, 25, 1440, 433));
    EXPECT_EQ(right->frame, Rect(0, 467, 1440, 433));
}

TEST_F(DividerHandleTest, TheSwapButtonExchangesThePairOncePerClick) {
    set("animate", false);
    showOn({720, 400});
    click(centre());
    EXPECT_EQ(left->frame, Rect(720, 25, 720, 875));
    EXPECT_EQ(right->frame, Rect(0, 25, 720, 875));
    EXPECT_TRUE(handle->model().leaving());

    // A double-click on the button: the first click swaps and the handle
    // starts to leave; the second does nothing, even once the pointer has
    // shown the handle again.
    left->frame = Rect(0, 25, 720, 875);
    right->frame = Rect(720, 25, 720, 875);
    settle();
    showOn({720, 410});
    const std::size_t history = WindowManager::shared().history().size();
    click(centre(), 1);
    click(centre(), 2);
    EXPECT_EQ(WindowManager::shared().history().size(), history + 1);
    // The swapped windows still meet at 720, so the handle comes up again under a pointer that has
    // hardly moved. The next click carries count 2 and still belongs to the double-click that has
    // already swapped; acting on it would undo the swap.
    hover({721, 400});
    click(centre(), 2);
    EXPECT_EQ(WindowManager::shared().history().size(), history + 1);
    EXPECT_EQ(left->frame, Rect(720, 25, 720, 875)) << "swapped once";
    EXPECT_EQ(right->frame, Rect(0, 25, 720, 875));

    // Nothing acts while the handle leaves: not the bar, not an assistive press.
    advance(1);
    showOn({720, 420});
    // Stopping a handle that is fully shown starts its fade. The view can still be called during
    // it, which is the state the next two calls need.
    handle->stop();
    EXPECT_FALSE(view().accessibilityPress());
    click(onBar(), 2);
    EXPECT_EQ(WindowManager::shared().history().size(), history + 1);

    // An assistive technology's press swaps.
    advance(1);
    handle->start();
    showOn({722, 400});
    EXPECT_TRUE(view().accessibilityPress());
    // The pair was still exchanged from the double-click, so this swap brings both windows back to
    // their first places.
    EXPECT_EQ(left->frame, Rect(0, 25, 720, 875));
    EXPECT_EQ(right->frame, Rect(720, 25, 720, 875));
}

TEST_F(DividerHandleTest, HitAreasCursorsAndWhereAPressAndItsReleaseMustBoth) {
    std::vector<std::string> calls;
    auto model = std::make_shared<HandleModel>();
    // A view on its own, with no handle, windows or panel behind it. The callbacks write their
    // names in the order they run, so a test compares the whole sequence and a call too many shows
    // up as well.
    HandleView v(model);
    v.onDragBegan = [&] { calls.push_back("began"); };
    v.onDrag = [&](Size t) {
        calls.push_back("drag " + std::to_string(static_cast<int>(t.width)) + "," +
                        std::to_string(static_cast<int>(t.height)));
    };
    v.onDragEnded = [&] { calls.push_back("ended"); };
    v.onDoubleClick = [&] { calls.push_back("double"); };
    v.onSwap = [&] { calls.push_back("swap"); };
    const Size vertical{26, 300};
    const Point c{13, 150};

    struct Hit {
        const char* name;
        Point local;
        bool hit;
    };
    // The target is a disc at the centre joined with a band reaching 7 points to each side of the
    // middle line. The rim row, 14 points out, is far beyond the band, so only the disc catches
    // it. The point (21, 170) is 8 points off the line and about 21.5 from the centre, so it
    // misses both.
    const Hit hits[] = {
        {"the centre", c, true},
        {"the disc's rim", {13 + 14, 150}, true},
        {"just outside the disc and the band", {13 + 8, 150 + 20}, false},
        {"the band's edge far from the centre", {13 + 7, 20}, true},
        {"beside the band", {13 + 7.5, 20}, false},
    };
    for (const Hit& h : hits) EXPECT_EQ(v.hitTest(h.local, vertical), h.hit) << h.name;
    // The model's orientation, not the shape of the given size, decides which way the band runs,
    // so it has to be changed along with the size.
    model->setVertical(false);
    EXPECT_TRUE(v.hitTest({20, 13 + 7}, {300, 26})) << "a horizontal band";
    EXPECT_FALSE(v.hitTest({40, 13 + 8}, {300, 26}));
    EXPECT_EQ(v.pointerMoved({40, 13}, {300, 26}), HandleView::Cursor::resizeUpDown);
    model->setVertical(true);

    EXPECT_EQ(v.pointerMoved({13, 20}, vertical), HandleView::Cursor::resizeLeftRight);
    EXPECT_FALSE(model->hoveringSwap());
    // Ten points below the centre the disc and the band overlap, and the disc wins: the cursor is
    // the hand and not the resize arrows.
    EXPECT_EQ(v.pointerMoved({13, 160}, vertical), HandleView::Cursor::pointingHand);
    EXPECT_TRUE(model->hoveringSwap());
    v.pointerExited();
    EXPECT_FALSE(model->hoveringSwap());

    // A press on the disc and a release off it: nothing.
    v.mouseDown(c, vertical, 1, {0, 0});
    v.mouseUp({13, 40}, vertical);
    EXPECT_TRUE(calls.empty());
    // A press on the bar and a release on the disc: the drag ends, no swap.
    v.mouseDown({13, 40}, vertical, 1, {100, 100});
    // The drag reports the distance from the press in screen points, y upwards: from (100, 100) to
    // (103, 96) is 3, -4.
    v.mouseDragged({103, 96});
    v.mouseUp(c, vertical);
    EXPECT_EQ(calls, (std::vector<std::string>{"began", "drag 3,-4", "ended"}));
    calls.clear();
    // A double-click on the bar: a drag of no length, then the split.
    v.mouseDown({13, 40}, vertical, 1, {100, 100});
    v.mouseUp({13, 40}, vertical);
    v.mouseDown({13, 40}, vertical, 2, {100, 100});
    v.mouseUp({13, 40}, vertical);
    // A motion after the release belongs to no press and must add nothing. The second press of a
    // double-click begins no drag either, so "began" appears only once.
    v.mouseDragged({200, 200});
    EXPECT_EQ(calls, (std::vector<std::string>{"began", "ended", "double"}));
}

} // namespace
} // namespace halvorin
