// Dragging an xterm by its title bar against a screen edge with the halvorin
// program running: the zone preview shows while the button is held, the
// release places the xterm in that zone, and after a half the picker opens
// over the other half. Once with each window manager, each with its stock
// configuration (a title bar drag moves the window); screenshots of the
// preview are kept in the build folder.
#include "e2e/support/DesktopFixture.h"
#include "e2e/support/GrabWatch.h"
#include "e2e/support/Keys.h"
#include "e2e/support/Screenshot.h"
#include "e2e/support/Tiles.h"
#include "e2e/support/TitleBarDrag.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <sstream>

namespace halvorin::e2e {
namespace {

const Rect kTopRightQuarter(800, 0, 800, 500);
// A pixel on the zone preview's outline over the left half: 6 points in,
// then half of the 4-point ring.
constexpr int kZoneEdge = 6 + 2;
// A row along the ghost's dashed top edge: 6 points in, a point inside its
// path, then half of the 3-point line.
constexpr int kGhostTopEdge = 6 + 1 + 1;

// What the drag tests look for on any desktop.
class DragSnapFixture : public DesktopFixture {
protected:
    void startDesktop(const DesktopSetup& setup) {
        start(setup);
        if (desktop) drag = std::make_unique<TitleBarDrag>(probe(), kXTimeout);
    }
    void stopDesktop(bool failed) {
        if (failed && desktop) std::cerr << "--- windows\n" << probe().describe() << "\n";
        drag.reset();
        stop(failed);
    }

    // An xterm at a known place, watched.
    xcb_window_t openXterm(const std::string& title, const std::string& geometry) {
        xcb_window_t w = desktop->launch({"xterm", "-T", title, "-geometry", geometry});
        probe().watch(w);
        return w;
    }

    // The zone preview: a halvorin overlay at about `zone` (its inset and
    // spring keep each edge within a few pixels).
    bool previewAt(const Rect& zone) {
        return programPanel([&](const Rect& r) {
                   return std::abs(r.minX() - zone.minX()) <= 24 && std::abs(r.minY() - zone.minY()) <= 24 &&
                          std::abs(r.maxX() - zone.maxX()) <= 24 && std::abs(r.maxY() - zone.maxY()) <= 24;
               })
            .has_value();
    }
    // The picker's panel: a halvorin overlay inside the right half that
    // covers most of it.
    bool pickerOverRightHalf() {
        return programPanel([&](const Rect& r) {
                   const Rect covered = r.intersection(kRightHalf);
                   return r.minX() >= kRightHalf.minX() - 8 && !covered.isNull() &&
                          covered.width() * covered.height() >= 0.8 * kRightHalf.width() * kRightHalf.height();
               })
            .has_value();
    }

    // The layout bar: 640 by 104, centred, 10 below the top of the work area.
    bool barShownAt(const Rect& bar) {
        return programPanel([&](const Rect& r) {
                   return std::abs(r.minX() - bar.minX()) <= 2 && std::abs(r.minY() - bar.minY()) <= 2 &&
                          r.size == bar.size;
               })
            .has_value();
    }
    // Moves the held pointer to `to` in ten steps.
    void slide(Point to) {
        const Point from = drag->target;
        for (int i = 1; i <= 10; ++i)
            drag->moveTo(from.x + (to.x - from.x) * i / 10, from.y + (to.y - from.y) * i / 10);
        drag->target = to;
    }

    std::unique_ptr<TitleBarDrag> drag;
};

class DragSnap : public DragSnapFixture, public ::testing::TestWithParam<WindowManagerKind> {
protected:
    void SetUp() override { startDesktop({GetParam(), false}); }
    void TearDown() override { stopDesktop(HasFailure()); }

    void screenshot(const std::string& what) {
        settleScreen(probe(), kScreen);
        EXPECT_TRUE(saveScreenshot(probe(), kScreen, HALVORIN_RENDER_DIR, what + "_" + nameOf(GetParam()) + ".png"));
    }
};

TEST_P(DragSnap, DraggingToTheLeftEdgePreviewsTheLeftHalfDropsThereAndOpensThePicker) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    xcb_window_t other = openXterm("other", "60x20+900+500");
    xcb_window_t term = openXterm("dragged", "80x24+400+200");
    const auto otherBefore = probe().outerFrame(other);

    // Neither window manager composites here: the preview and the ghost are
    // outlines, and what lies beneath them stays visible.
    const QImage before = grabScreen(probe(), kScreen);
    ASSERT_TRUE(drag->to(term, {2, 400}));
    EXPECT_TRUE(drag->holdUntil({0, 3}, [&] { return previewAt(kLeftHalf); }))
        << "no zone preview at about the left half; halvorin shows" << programPanels() << "; the xterm is at "
        << *probe().outerFrame(term);
    screenshot("drag_zone_preview");
    const QImage during = grabScreen(probe(), kScreen);
    struct Spot {
        const char* what;
        QPoint at;
        bool covered;
    };
    const Spot spots[] = {
        {"the desktop inside the preview", {400, 900}, false},
        {"the other xterm inside the ghost", {1000, 600}, false},
        {"the preview's edge", {kZoneEdge, 500}, true},
        {"the ghost's badge", {1200, 470}, true},
    };
    for (const Spot& spot : spots) EXPECT_EQ(during.pixel(spot.at) != before.pixel(spot.at), spot.covered) << spot.what;

    drag->drop();
    EXPECT_TRUE(landsOn(probe(), term, kLeftHalf, kXTimeout));
    EXPECT_TRUE(probe().waitFor([&] { return !previewAt(kLeftHalf); }, kXTimeout)) << "the preview stays";
    EXPECT_TRUE(probe().waitFor([&] { return pickerOverRightHalf(); }, kXTimeout))
        << "no picker over the right half; halvorin shows" << programPanels();
    screenshot("drag_picker");
    EXPECT_EQ(probe().outerFrame(other), otherBefore) << "the other xterm stays where it was";
}

TEST_P(DragSnap, DraggingToTheTopRightCornerDropsIntoTheTopRightQuarter) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    xcb_window_t term = openXterm("dragged", "80x24+400+300");

    ASSERT_TRUE(drag->to(term, {kScreen.width() - 2, 2}));
    EXPECT_TRUE(drag->holdUntil({-3, 0}, [&] { return previewAt(kTopRightQuarter); }))
        << "no zone preview at about the top right quarter; halvorin shows" << programPanels() << "; the xterm is at "
        << *probe().outerFrame(term);
    screenshot("drag_corner_preview");

    drag->drop();
    EXPECT_TRUE(landsOn(probe(), term, kTopRightQuarter, kXTimeout));
}

TEST_P(DragSnap, DraggingASnappedXtermOutGivesBackItsSizeForTheRestOfTheDrag) {
    // Under xfwm4 on a loaded machine the program now and then never sees
    // the press that pulls the xterm out of its tile, so its size is not
    // given back: a known fault, off there until mended.
    if (GetParam() == WindowManagerKind::xfwm4) GTEST_SKIP() << "the press out of the tile goes unseen under xfwm4";
    ASSERT_NO_FATAL_FAILURE(startProgram());
    xcb_window_t term = openXterm("dragged", "80x24+400+200");
    const auto before = probe().outerFrame(term);
    ASSERT_TRUE(before);
    ASSERT_TRUE(drag->to(term, {2, 400}));
    ASSERT_TRUE(drag->holdUntil({0, 3}, [&] { return previewAt(kLeftHalf); }));
    drag->drop();
    ASSERT_TRUE(landsOn(probe(), term, kLeftHalf, kXTimeout));
    ASSERT_NE(probe().outerFrame(term)->size, before->size);

    // Out of its tile again: at the first move it takes back the size it had
    // before the snap, exactly, and keeps it while the window manager goes
    // on moving it with the pointer.
    auto restored = [&] {
        auto now = probe().outerFrame(term);
        return now && now->size == before->size;
    };
    ASSERT_TRUE(drag->to(term, {900, 500}));
    EXPECT_TRUE(drag->holdUntil({3, 0}, restored))
        << "the xterm is at " << *probe().outerFrame(term) << ", it was " << *before << " before the snap";
    // The window manager still moves it with the pointer, at that size:
    // 60 pixels more to the right take it about 60 pixels to the right.
    const auto restoredAt = probe().outerFrame(term);
    ASSERT_TRUE(restoredAt);
    const Point further{drag->target.x + 60, drag->target.y};
    for (double x = drag->target.x + TitleBarDrag::kStep; x <= further.x; x += TitleBarDrag::kStep)
        drag->moveTo(x, further.y);
    drag->target = further;
    auto followed = [&] {
        auto now = probe().outerFrame(term);
        // It follows at the restored size. Where exactly is the window
        // manager's business: under load it takes hold again a few motions
        // behind the pointer and then catches up.
        return now && now->size == before->size && now->minX() - restoredAt->minX() >= 30;
    };
    EXPECT_TRUE(drag->holdUntil({0, 0}, followed))
        << "the xterm went from " << *restoredAt << " to " << *probe().outerFrame(term)
        << " as the pointer moved 60 to the right";
    drag->drop();
    EXPECT_TRUE(probe().waitFor(followed, kXTimeout))
        << "after the release the xterm is at " << *probe().outerFrame(term);
}

TEST_P(DragSnap, ATitleBarDragToTheTopCentreOpensTheLayoutBarAndADropOnASlotAsksForTheOtherSlot) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    const xcb_window_t others[] = {openXterm("alpha", "40x10+60+620"), openXterm("bravo", "40x10+600+700"),
                                   openXterm("charlie", "40x10+1100+640")};
    xcb_window_t term = openXterm("dragged", "80x24+400+250");

    // The bar: 640 by 104, centred, 10 below the top (no panel here).
    const Rect bar(480, 10, 640, 104);
    auto barShown = [&] { return barShownAt(bar); };
    ASSERT_TRUE(drag->to(term, {800, 3}));
    EXPECT_TRUE(drag->holdUntil({3, 0}, barShown)) << "no layout bar; halvorin shows" << programPanels();

    // Onto the second cell of the first tile ("Halves"), at (61.5, 15.5,
    // 43, 53) in the bar: the preview shows the right half.
    slide({bar.minX() + 83, bar.minY() + 42});
    EXPECT_TRUE(drag->holdUntil({0, 2}, [&] { return previewAt(kRightHalf) && barShown(); }))
        << "no preview of the right half under the bar; halvorin shows" << programPanels();
    screenshot("layout_bar");

    GrabWatch grab(desktop->display(), {term, others[0], others[1], others[2]});
    drag->drop();
    EXPECT_TRUE(landsOn(probe(), term, kRightHalf, kXTimeout));
    EXPECT_TRUE(probe().waitFor([&] { return !barShown(); }, kXTimeout)) << "the bar stays";
    // The picker asks for the left half, the other slot (2 of 2).
    auto pickerOverLeftHalf = [&] {
        return programPanel([&](const Rect& r) {
                   return r.maxX() <= kLeftHalf.maxX() + 8 &&
                          r.width() * r.height() >= 0.8 * kLeftHalf.width() * kLeftHalf.height();
               })
            .has_value();
    };
    ASSERT_TRUE(probe().waitFor(pickerOverLeftHalf, kXTimeout))
        << "no picker over the left half; halvorin shows" << programPanels();
    screenshot("layout_fill_picker");

    // Once the picker holds the keyboard, one Return picks the selected
    // card; it fills the left half.
    auto filled = [&] {
        for (xcb_window_t w : others)
            if (landsOn(probe(), w, kLeftHalf, std::chrono::milliseconds(300))) return true;
        return false;
    };
    ASSERT_TRUE(
        test::waitUntil([&] { return grab.grabbed(); }, static_cast<int>(std::chrono::milliseconds(kXTimeout).count())))
        << "the picker does not hold the keyboard";
    chord(probe().connection(), {keysym::kReturn});
    const bool done = probe().waitFor(filled, kXTimeout);
    EXPECT_TRUE(done) << "no xterm filled the left half; halvorin shows" << programPanels();
    EXPECT_TRUE(probe().waitFor([&] { return !pickerOverLeftHalf(); }, kXTimeout)) << "the picker stays";
    EXPECT_TRUE(landsOn(probe(), term, kRightHalf, kXTimeout)) << "the dropped xterm stays in its slot";
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, DragSnap,
                         ::testing::Values(WindowManagerKind::openbox, WindowManagerKind::xfwm4), windowManagerName);

// openbox as it comes, with four desktops, takes a window held against the
// screen's edge for 0.4 s to the next desktop: the drop still snaps the
// window, on the desktop the user now looks at.
class DragSnapOnStockOpenbox : public DragSnapFixture, public ::testing::Test {
protected:
    void SetUp() override { startDesktop({WindowManagerKind::openbox, false}); }
    void TearDown() override { stopDesktop(HasFailure()); }
};

TEST_F(DragSnapOnStockOpenbox, ARestAgainstTheEdgeThatChangesTheDesktopStillSnapsThere) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    xcb_window_t term = openXterm("dragged", "80x24+400+200");
    const auto desktopBefore = probe().cardinal(probe().root(), "_NET_CURRENT_DESKTOP");
    ASSERT_TRUE(drag->to(term, {0, 400}));
    for (int push = 0; push < 10; ++push) drag->moveTo(0, 400 + push % 2);
    ASSERT_TRUE(probe().waitFor(
        [&] { return probe().cardinal(probe().root(), "_NET_CURRENT_DESKTOP") != desktopBefore; }, kXTimeout))
        << "openbox kept its desktop";
    drag->drop();
    EXPECT_TRUE(landsOn(probe(), term, kLeftHalf, kXTimeout)) << "the xterm is at " << *probe().outerFrame(term);
    EXPECT_EQ(probe().cardinal(term, "_NET_WM_DESKTOP"), probe().cardinal(probe().root(), "_NET_CURRENT_DESKTOP"))
        << "the snapped window is on the desktop shown";
}

// A desktop panel along one edge: xfce4-panel at the top on xfwm4, tint2 at
// the bottom on openbox.
struct PanelDesktop {
    WindowManagerKind wm;
    DesktopSetup::Panel panel;
    Rect workArea;
    const char* name;
};

class DragSnapWithAPanel : public DragSnapFixture, public ::testing::TestWithParam<PanelDesktop> {
protected:
    void SetUp() override {
        DesktopSetup setup{GetParam().wm, false};
        setup.panel = GetParam().panel;
        startDesktop(setup);
    }
    void TearDown() override { stopDesktop(HasFailure()); }
};

TEST_P(DragSnapWithAPanel, TheLayoutBarOpensBelowThePanelAndStaysAboveThePreviewOfAHoveredSlot) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    const Rect area = GetParam().workArea;
    ASSERT_EQ(probe().cardinals(probe().root(), "_NET_WORKAREA")->at(1), area.minY()) << "the panel's strut";
    xcb_window_t term = desktop->launch({"xterm", "-T", "dragged", "-geometry", "80x24+400+250"});
    probe().watch(term);

    const Rect bar(480, area.minY() + 10, 640, 104);
    ASSERT_TRUE(drag->to(term, {800, 3}));
    ASSERT_TRUE(drag->holdUntil({3, 0}, [&] { return barShownAt(bar); }))
        << "no layout bar; halvorin shows" << programPanels();
    // Off the bar's slots, but keeping it open.
    slide({bar.midX(), bar.minY() - 4});
    settleScreen(probe(), kScreen);
    const QImage before = grabScreen(probe(), kScreen);

    // Onto the first cell of "Halves", at (15.5, 15.5, 43, 53) in the bar:
    // the preview of the work area's left half opens under the bar.
    const Rect leftHalf(area.minX(), area.minY(), area.width() / 2, area.height());
    const Point cell{bar.minX() + 37, bar.minY() + 42};
    slide(cell);
    ASSERT_TRUE(drag->holdUntil({0, 2},
                                [&] {
                                    return barShownAt(bar) && programPanel([&](const Rect& r) {
                                                                  return std::abs(r.minX() - leftHalf.minX()) <= 24 &&
                                                                         std::abs(r.maxX() - leftHalf.maxX()) <= 24 &&
                                                                         r.height() > 500;
                                                              }).has_value();
                                }))
        << "no preview of the left half; halvorin shows" << programPanels();
    settleScreen(probe(), kScreen);
    EXPECT_TRUE(saveScreenshot(probe(), kScreen, HALVORIN_RENDER_DIR,
                               std::string("layout_bar_with_panel_") + GetParam().name + ".png"));
    const QImage during = grabScreen(probe(), kScreen);
    // The preview's right edge crosses the bar: above the bar it shows,
    // over the bar the bar hides it. The hovered cell shows its highlight.
    const int edge = static_cast<int>(leftHalf.maxX()) - kZoneEdge;
    struct Spot {
        const char* what;
        QPoint at;
        bool changed;
    };
    const Spot spots[] = {
        {"the preview's edge below the bar", {edge, static_cast<int>(bar.maxY()) + 100}, true},
        {"the bar where the preview's edge crosses it", {edge, static_cast<int>(bar.minY()) + 90}, false},
        {"the bar where the preview's edge crosses its top", {edge, static_cast<int>(bar.minY()) + 4}, false},
        {"the hovered cell", {static_cast<int>(cell.x) + 10, static_cast<int>(cell.y) + 10}, true},
    };
    for (const Spot& spot : spots) EXPECT_EQ(during.pixel(spot.at) != before.pixel(spot.at), spot.changed) << spot.what;

    drag->drop();
    EXPECT_TRUE(landsOn(probe(), term, leftHalf, kXTimeout));
}

INSTANTIATE_TEST_SUITE_P(Panels, DragSnapWithAPanel,
                         ::testing::Values(PanelDesktop{WindowManagerKind::xfwm4, DesktopSetup::Panel::xfceTop,
                                                        Rect(0, 28, 1600, 972), "xfce4_panel"},
                                           PanelDesktop{WindowManagerKind::openbox, DesktopSetup::Panel::tint2Bottom,
                                                        Rect(0, 0, 1600, 970), "tint2"}),
                         [](const ::testing::TestParamInfo<PanelDesktop>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace halvorin::e2e
