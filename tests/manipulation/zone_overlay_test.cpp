// The zone preview and the ghost as a drag drives them: how they appear,
// move between zones, fade, and come back during a fade.
#include "DragFixture.h"

#include "engine/Display.h"
#include "platform/PanelAnimator.h"

#include <string>

namespace halvorin {
namespace {

using WA = WindowAction;

// On the 1440×900 display below a 25-point menu bar (AppKit coordinates),
// 6 points inside the action's frame.
const Rect kLeftHalf(6, 6, 708, 863);
// The right half begins at x 720, so the preview begins at 726 and is 720 - 12 = 708 wide. The
// height is 875 - 12 = 863.
const Rect kRightHalf(726, 6, 708, 863);
const Rect kMaximize(6, 6, 1428, 863);
const Rect kTopLeft(6, 443, 708, 426);
// AppKit's y grows upwards, so the top edge and corner points below have a y close to 900, while
// the side points sit at half height, away from the corners.
constexpr Point kLeftEdge{2, 450};
constexpr Point kRightEdge{1436, 450};
constexpr Point kTopEdge{720, 897};
constexpr Point kTopLeftCorner{2, 890};
constexpr Point kMiddle{720, 450};
// Panels are drawn in steps, so a value read in mid-animation may be up to one step old. The tests
// bracket such values between the curve now and the curve one step earlier.
constexpr double kStep = platform::PanelAnimator::kStepInterval;

// Each test drives the overlay through a real drag of the fixture's window and then moves the
// simulated clock, reading the panels at chosen moments of their animations.
class ZoneOverlayTest : public test::DragFixture {
protected:
    void SetUp() override {
        DragFixture::SetUp();
        // Without the layout bar the top centre is part of the maximize zone.
        set("layoutBar", false);
    }
    // Moving, with the pointer in `zone` and the preview settled there.
    void settleIn(Point zone) {
        // The button stays down on return, so the caller still has to release. The half second
        // outlasts the 0.22 s growth of the preview and the 0.3 s fade of the ghost.
        grabAndMove();
        dragToAppKit(zone);
        advance(0.5);
    }
    // Null when the panel holds another kind of view, which is why callers assert the result
    // before using it. The panel keeps ownership.
    const PlainOverlayView* view(platform::Panel& panel) {
        return dynamic_cast<const PlainOverlayView*>(panel.contentView().get());
    }
};

TEST_F(ZoneOverlayTest, BothPanelsAreMadeOnceAsClickThroughFloatingOverlays) {
    auto panels = desktop.panels();
    ASSERT_EQ(panels.size(), 3u) << "made with the snapper, before any drag: zone, ghost and layout bar";
    for (auto* panel : panels) {
        // The layout bar stays above the preview of its hovered slot.
        const bool bar = panel == &snapper->layoutBar().panel();
        EXPECT_EQ(panel->level(), bar ? platform::panelLevel::kPopUp : platform::panelLevel::kFloating);
        EXPECT_TRUE(panel->ignoresMouseEvents());
        EXPECT_TRUE(panel->onAllDesktops());
        EXPECT_FALSE(panel->isVisible());
    }
    const auto* zone = view(zonePanel());
    ASSERT_TRUE(zone && zone->zone);
    EXPECT_EQ(zone->zone->cornerRadius, 16);
    EXPECT_EQ(zone->zone->gradientFrom, (ColorRef{SemanticColor::accent, 0.34}));
    EXPECT_EQ(zone->zone->gradientTo, (ColorRef{SemanticColor::accent, 0.14}));
    EXPECT_EQ(zone->zone->border, (ColorRef{SemanticColor::accent, 0.9}));
    const auto* ghost = view(ghostPanel());
    ASSERT_TRUE(ghost && ghost->ghost);
    EXPECT_EQ(ghost->ghost->label, "Choose a window for this side");
    EXPECT_EQ(ghost->ghost->symbol, "square.grid.2x2");

    // Goes left, right, left, so the panels are shown, hidden and moved to another side before
    // their addresses are compared with the first list.
    for (int i = 0; i < 3; ++i) {
        settleIn(i % 2 ? kRightEdge : kLeftEdge);
        release();
        advance(1);
    }
    EXPECT_EQ(desktop.panels(), panels) << "reused, never remade";
}

TEST_F(ZoneOverlayTest, ThePreviewGrowsFromTheWindowOrFromInsideItsTarget) {
    struct Case {
        const char* name;
        bool frameReadable; // when the zone is entered
        Rect start;
    };
    // The first start is the window's own frame in AppKit coordinates: the pointer holds it 100
    // points from its left edge and 10 below its top, so at (2, 450) it begins at x -98 and its
    // top is at 460. The second is the target shrunk about its centre, 8 % off each side: x is 6 +
    // 56.64 = 62.64 and the width 594.72.
    const Case cases[] = {
        // The window hangs 98 points off the left edge as the pointer gets there.
        {"from the window's frame", true, Rect(-98, 60, 600, 400)},
        {"from 84 % of the target", false, Rect(6 + 708 * 0.08, 6 + 863 * 0.08, 708 * 0.84, 863 * 0.84)},
    };
    for (const auto& c : cases) {
        window->frame = Rect(200, 200, 600, 400);
        window->overrides.clear();
        grabAndMove();
        // The read fails only once the drag is under way, so the move itself begins normally and
        // just the preview has to do without the frame.
        if (!c.frameReadable) desktop.failRead(window->element(), "AXSize", platform::AXError::cannotComplete);
        dragToAppKit(kLeftEdge);
        const double shownAt = now();
        EXPECT_TRUE(snapper->overlay().isVisible) << c.name;
        EXPECT_TRUE(zonePanel().isVisible()) << c.name;
        EXPECT_EQ(zonePanel().alpha(), 0) << c.name;
        // The fractions of the target are not exact in binary, hence the tolerance. The end of the
        // animation is compared exactly, because it must land on the target itself.
        EXPECT_NEAR(zonePanel().frame().minX(), c.start.minX(), 1e-9) << c.name;
        EXPECT_NEAR(zonePanel().frame().minY(), c.start.minY(), 1e-9) << c.name;
        EXPECT_NEAR(zonePanel().frame().width(), c.start.width(), 1e-9) << c.name;
        EXPECT_NEAR(zonePanel().frame().height(), c.start.height(), 1e-9) << c.name;
        // Half of the 0.22 s. A linear fade could not be above 0.5 here.
        advanceTo(shownAt + 0.11);
        EXPECT_GT(zonePanel().alpha(), 0.5) << c.name << ": the curve front-loads the motion";
        EXPECT_LT(zonePanel().alpha(), 1) << c.name;
        advanceTo(shownAt + 0.22);
        EXPECT_EQ(zonePanel().frame(), kLeftHalf) << c.name;
        EXPECT_EQ(zonePanel().alpha(), 1) << c.name;
        release();
        advance(1);
    }
}

TEST_F(ZoneOverlayTest, AnotherZoneMovesThePreviewOverAFifthOfASecondAndTheSameZoneChangesNothing) {
    settleIn(kLeftEdge);
    dragToAppKit(kTopEdge);
    const double movedAt = now();
    EXPECT_EQ(snapper->zone(), WA::maximize);
    EXPECT_EQ(zonePanel().frame(), kLeftHalf) << "starts where it is";
    advanceTo(movedAt + 0.1);
    // What is drawn comes from the last 60 Hz step, at most one step ago.
    const auto& curve = ZoneOverlay::kCurve;
    // The width grows from 708 to 1428, a gap of 720. At 0.1 s of 0.2 s the last step was drawn
    // somewhere between about 42 % and 50 % of the time, and these two bounds are the curve at
    // those moments.
    EXPECT_LE(zonePanel().frame().width(), 708 + 720 * curve.progress(0.1 / 0.2));
    EXPECT_GE(zonePanel().frame().width(), 708 + 720 * curve.progress((0.1 - kStep) / 0.2));
    EXPECT_EQ(zonePanel().alpha(), 1) << "a move between zones leaves the alpha alone";
    advanceTo(movedAt + 0.2);
    EXPECT_EQ(zonePanel().frame(), kMaximize);
    EXPECT_EQ(zonePanel().alpha(), 1);

    advance(0.5);
    // The queue has to be empty first, or leftover animation steps would hide work started by the
    // moves that follow.
    ASSERT_EQ(desktop.mainQueue().pendingCount(), 0u);
    // All three points lie along the top edge, in the maximize zone, since the layout bar is off.
    for (double x : {700.0, 760.0, 800.0}) dragToAppKit({x, 897});
    EXPECT_EQ(desktop.mainQueue().pendingCount(), 0u) << "the same zone starts nothing";
    EXPECT_EQ(zonePanel().frame(), kMaximize);
}

TEST_F(ZoneOverlayTest, LeavingEveryZoneFadesBothPanelsAndTheNextZoneGrowsAgain) {
    settleIn(kLeftEdge);
    ASSERT_TRUE(ghostPanel().isVisible());
    dragToAppKit(kMiddle);
    const double leftAt = now();
    EXPECT_EQ(snapper->zone(), std::nullopt);
    // The flag drops as soon as the pointer leaves, while the panel itself stays on screen until
    // its fade has ended.
    EXPECT_FALSE(snapper->overlay().isVisible);
    advanceTo(leftAt + 0.06);
    // Linear over 0.12 s, drawn at the last 60 Hz step.
    for (auto* panel : {&zonePanel(), &ghostPanel()}) {
        // Halfway through the fade the exact alpha is 0.5. One step earlier it is about 0.64, so
        // both panels must lie between the two.
        EXPECT_GE(panel->alpha(), 0.5);
        EXPECT_LE(panel->alpha(), 1 - (0.06 - kStep) / 0.12);
    }
    EXPECT_TRUE(zonePanel().isVisible());
    advanceTo(leftAt + 0.12);
    EXPECT_EQ(zonePanel().alpha(), 0);
    EXPECT_FALSE(zonePanel().isVisible());
    EXPECT_FALSE(ghostPanel().isVisible());

    dragToAppKit(kLeftEdge);
    EXPECT_EQ(zonePanel().alpha(), 0) << "appears again from nothing";
    // The preview starts over from the window under the pointer, not from the left half where it
    // faded out. The flip turns the window's Accessibility frame into AppKit coordinates.
    EXPECT_EQ(zonePanel().frame(), Display::flip(window->frame));
    advance(0.5);
    EXPECT_EQ(zonePanel().frame(), kLeftHalf);
    EXPECT_EQ(ghostPanel().alpha(), 1);
}

TEST_F(ZoneOverlayTest, TheGhostOutlinesTheComplementWhenThePickerWillOfferIt) {
    // An empty ghost means that none may appear. The last row repeats the first with the picker
    // off, so the setting alone makes the difference.
    struct Case {
        Point pointer;
        bool pickerAfterDrag;
        std::optional<Rect> ghost;
    };
    const Case cases[] = {
        {kLeftEdge, true, kRightHalf},        {kRightEdge, true, kLeftHalf},
        {kTopEdge, true, std::nullopt},       // maximize has no complement
        {kTopLeftCorner, true, std::nullopt}, // nor have the quarters
        {kLeftEdge, false, std::nullopt},
    };
    for (const auto& c : cases) {
        set("pickerAfterDrag", c.pickerAfterDrag);
        // Each row begins from the same frame, whatever the release before it did to the window.
        window->frame = Rect(200, 200, 600, 400);
        grabAndMove();
        dragToAppKit(c.pointer);
        const double shownAt = now();
        std::string label = std::string(rawValue(*snapper->zone())) + (c.pickerAfterDrag ? "" : ", picker off");
        if (!c.ghost) {
            EXPECT_FALSE(ghostPanel().isVisible()) << label;
        } else {
            EXPECT_EQ(ghostPanel().frame(), *c.ghost) << label << ": placed at once";
            EXPECT_EQ(ghostPanel().alpha(), 0) << label;
            advanceTo(shownAt + 0.15);
            const auto easeOut = platform::TimingCurve::easeOut();
            // The alpha only rises during the fade, so the curve at this moment is the upper bound
            // and the curve one step earlier the lower one.
            EXPECT_LE(ghostPanel().alpha(), easeOut.progress(0.15 / 0.3)) << label << ": fades in over 0.3 s";
            EXPECT_GE(ghostPanel().alpha(), easeOut.progress((0.15 - kStep) / 0.3)) << label << ": easing out";
            advanceTo(shownAt + 0.3);
            EXPECT_EQ(ghostPanel().alpha(), 1) << label;
            EXPECT_TRUE(ghostPanel().isVisible()) << label;

            const ShapeLayer& outline = snapper->overlay().ghostLayer();
            EXPECT_EQ(outline.frame, Rect(0, 0, c.ghost->width(), c.ghost->height())) << label;
            // The path lies 1 point inside the layer on each side, half the line width of 2: for a
            // 708 by 863 ghost it measures 706 by 861.
            EXPECT_EQ(outline.path, Rect(1, 1, c.ghost->width() - 2, c.ghost->height() - 2)) << label;
            EXPECT_EQ(outline.cornerRadius, 16) << label;
            EXPECT_EQ(outline.lineWidth, 2) << label;
            EXPECT_EQ(outline.lineDashPattern, (std::vector<double>{10, 7})) << label;
            EXPECT_EQ(outline.stroke, (ColorRef{SemanticColor::label, 0.45})) << label;
            EXPECT_EQ(outline.fill, (ColorRef{SemanticColor::label, 0.04})) << label;
            const auto* ghost = view(ghostPanel());
            ASSERT_TRUE(ghost);
            // Compares addresses, not values: a copy in the view would look equal now but miss
            // later changes to the overlay's layer.
            EXPECT_EQ(&ghost->ghost->outline, &outline) << "the view draws the overlay's outline";
            EXPECT_GT(ghost->displayRequests, 0) << "and was told it changed";
        }
        release();
        advance(1);
    }
}

TEST_F(ZoneOverlayTest, AShownGhostFollowsTheZoneWithoutAFadeAndFadesWhenThereIsNoComplement) {
    settleIn(kLeftEdge);
    const auto* ghost = view(ghostPanel());
    int requests = ghost->displayRequests;
    dragToAppKit(kRightEdge);
    EXPECT_EQ(ghostPanel().frame(), kLeftHalf) << "jumps to the other side";
    EXPECT_EQ(ghostPanel().alpha(), 1) << "without fading";
    // Exactly one redraw for the jump. The two halves are the same size, so the request cannot
    // depend on the size having changed.
    EXPECT_EQ(ghost->displayRequests, requests + 1);
    // The outline is in the panel's own coordinates, so its origin stays at zero although the
    // panel has moved across the display.
    EXPECT_EQ(snapper->overlay().ghostLayer().frame, Rect(0, 0, 708, 863));

    dragToAppKit(kTopEdge);
    const double movedAt = now();
    EXPECT_TRUE(ghostPanel().isVisible());
    // The ghost's 0.12 s fade ends while the preview is still on its 0.2 s way to the new zone, so
    // the two panels run independently.
    advanceTo(movedAt + 0.12);
    EXPECT_FALSE(ghostPanel().isVisible()) << "faded out for a zone without a complement";
    EXPECT_TRUE(zonePanel().isVisible());
    advanceTo(movedAt + 0.2);
    EXPECT_EQ(zonePanel().frame(), kMaximize);
}

TEST_F(ZoneOverlayTest, APanelAskedToShowDuringItsFadeStaysUp) {
    // Out of the zone and back in before the 0.12 s fade ends: the fade's end
    // must not order out what the pointer asked for again.
    for (double delay : {0.0, 0.02, 0.05, 0.11}) {
        settleIn(kLeftEdge);
        dragToAppKit(kMiddle);
        advance(delay);
        dragToAppKit(kLeftEdge);
        // Long enough to pass the end of the abandoned fade as well as the whole new appearance,
        // so a late order-out would be caught here.
        advance(0.5);
        std::string label = "back after " + std::to_string(delay) + " s";
        EXPECT_TRUE(zonePanel().isVisible()) << label;
        EXPECT_EQ(zonePanel().alpha(), 1) << label;
        EXPECT_EQ(zonePanel().frame(), kLeftHalf) << label;
        EXPECT_TRUE(ghostPanel().isVisible()) << label;
        EXPECT_EQ(ghostPanel().alpha(), 1) << label;
        EXPECT_EQ(ghostPanel().frame(), kRightHalf) << label;
        release();
        advance(1);
        // Ignoring the old fade's end must not make the panels deaf to later hides.
        EXPECT_FALSE(zonePanel().isVisible()) << label << ": the release still hides them";
        EXPECT_FALSE(ghostPanel().isVisible()) << label;
        window->frame = Rect(200, 200, 600, 400);
        advance(2);
    }
}

} // namespace
} // namespace halvorin
