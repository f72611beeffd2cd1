// The layout bar driven by scripted drags: where it opens, its geometry and
// hit areas, the slot preview, the area that keeps it open, the setting
// that turns it off, and the drop on a slot.
#include "DragFixture.h"

#include "core/LayoutTemplate.h"
#include "engine/Display.h"
#include "engine/WindowManager.h"

#include <limits>
#include <optional>
#include <sstream>
#include <string>

namespace halvorin {
namespace {

using WA = WindowAction;

// The bar on the 1440×900 display below its 25-point menu bar: centred, 10
// points below the menu bar (Accessibility coordinates).
const Rect kBarAX(400, 35, 640, 104);
// The right half, 6 points inside, as the zone preview shows it (AppKit).
const Rect kRightHalfPreview(726, 6, 708, 863);

class LayoutBarTest : public test::DragFixture {
protected:
    // A new gesture with the window back at (200, 200, 600, 400).
    void placeWindow() {
        advance(2);
        window->frame = Rect(200, 200, 600, 400);
        snaps.clear();
    }
    const LayoutBar& bar() { return snapper->layoutBar(); }
    bool barShown() { return bar().panel().isVisible() && bar().screen().has_value(); }
    // Drags the pointer to a point given in the bar's own coordinates.
    void dragToBarPoint(Point local) {
        dragToAppKit(appKit({bar().axFrame().minX() + local.x, bar().axFrame().minY() + local.y}));
    }
    // Drags into the hot zone of the primary display, then onto a slot's centre.
    void dragOntoSlot(int templateIndex, int slot) {
        dragToAppKit({720, 895});
        const Rect cell = LayoutBar::slotRect(templateIndex, slot);
        dragToBarPoint({cell.midX(), cell.midY()});
    }
    const PlainOverlayView* barView() {
        return dynamic_cast<const PlainOverlayView*>(bar().panel().contentView().get());
    }
};

TEST_F(LayoutBarTest, TheBarIsAStripOfSixTilesMadeOnceAsAClickThroughPanelAboveTheFloatingOnes) {
    EXPECT_EQ(LayoutBar::width(), 640);
    EXPECT_EQ(LayoutTemplate::all().size(), 6u);
    EXPECT_EQ(LayoutBar::tileRect(0), Rect(14, 14, 92, 56));
    EXPECT_EQ(LayoutBar::tileRect(5), Rect(534, 14, 92, 56));
    // Cells are the template's unit rectangles in the tile, 1.5 points in.
    EXPECT_EQ(LayoutBar::slotRect(0, 1), Rect(61.5, 15.5, 43, 53));
    EXPECT_EQ(LayoutBar::slotRect(5, 3), Rect(581.5, 43.5, 43, 25));
    EXPECT_EQ(LayoutBar::labelFrame(2), Rect(222, 74, 92, 30));

    const platform::Panel& panel = bar().panel();
    EXPECT_GT(panel.level(), platform::panelLevel::kFloating) << "above the zone preview of a hovered slot";
    EXPECT_TRUE(panel.ignoresMouseEvents());
    EXPECT_FALSE(panel.isVisible());
    ASSERT_TRUE(barView() && barView()->layoutBar);
    EXPECT_EQ(barView()->layoutBar.get(), &bar().model()) << "the view draws the bar's own model";

    const auto panels = desktop.panels();
    for (int i = 0; i < 2; ++i) {
        placeWindow();
        grabAndMove();
        dragToAppKit({720, 895});
        ASSERT_TRUE(barShown());
        release();
    }
    EXPECT_EQ(desktop.panels(), panels) << "shown again, never remade";
}

TEST_F(LayoutBarTest, TheHotZoneIsTheTopTwelvePointsOfTheCentralFortyPercentOfEachDisplay) {
    struct Arrangement {
        const char* name;
        Rect second;        // AppKit; empty for one display only
        double menuBar = 0; // of the second display
        bool onSecond = false;
        Rect barAX; // where the bar shows
    };
    const Arrangement arrangements[] = {
        {"one 1440×900 display", {}, 0, false, kBarAX},
        {"a 1920×1080 display right of it", Rect(1440, 0, 1920, 1080), 0, true, Rect(2080, -170, 640, 104)},
        {"a 1280×720 display above it", Rect(80, 900, 1280, 720), 0, true, Rect(400, -710, 640, 104)},
        {"a 1024×768 display left of it with a 60-point panel", Rect(-1024, 132, 1024, 768), 60, true,
         Rect(-832, 70, 640, 104)},
    };
    // Offsets from the top centre of the display's full frame: x in shares
    // of its width plus points, y in points below the top.
    struct Point_ {
        const char* where;
        double share, dx, below;
        bool hot;
    };
    const Point_ points[] = {
        {"the top edge's centre", 0, 0, 0, true},
        {"exactly 12 below the top", 0, 0, 12, true},
        {"12.5 below the top", 0, 0, 12.5, false},
        {"exactly 20 % left of the centre", -0.2, 0, 1, true},
        {"exactly 20 % right of the centre", 0.2, 0, 1, true},
        {"half a point further left", -0.2, -0.5, 1, false},
        {"half a point further right", 0.2, 0.5, 1, false},
        {"the hot zone's lower right corner", 0.2, 0, 12, true},
        {"just below that corner", 0.2, 0, 12.5, false},
    };
    for (const auto& a : arrangements) {
        desktop.screens().removeAll();
        platform::Screen display = addStandardScreen();
        if (!a.second.isEmpty()) {
            platform::Screen second = desktop.screens().addWithMenuBar(a.second, a.menuBar);
            if (a.onSecond) display = second;
        }
        for (const auto& pt : points) {
            placeWindow();
            grabAndMove();
            const Rect& full = display.frame;
            const Point p{full.midX() + pt.share * full.width() + pt.dx, full.maxY() - pt.below};
            dragToAppKit(p);
            std::ostringstream label;
            label << a.name << ", " << pt.where << " " << p;
            EXPECT_EQ(barShown(), pt.hot) << label.str();
            if (pt.hot) {
                ASSERT_TRUE(bar().screen()) << label.str();
                EXPECT_EQ(bar().screen()->id, display.id) << label.str();
                EXPECT_EQ(bar().axFrame(), a.barAX) << label.str();
                EXPECT_EQ(snapper->zone(), std::nullopt) << label.str() << ": the bar owns the pointer";
            }
            release();
            advance(1);
            EXPECT_FALSE(bar().panel().isVisible()) << label.str() << ": hidden after the gesture";
            if (pt.hot) {
                EXPECT_TRUE(snaps.empty()) << label.str() << ": no edge drop";
            }
        }
    }
}

TEST_F(LayoutBarTest, TheBarSlidesDownWhileFadingInAndReenteringTheHotZoneRestartsNothing) {
    grabAndMove();
    dragToAppKit({720, 897});
    const double shownAt = now();
    const Rect target = Display::flip(kBarAX);
    EXPECT_EQ(target, Rect(400, 761, 640, 104));
    EXPECT_EQ(bar().panel().frame(), target.offsetBy(0, 16)) << "starts 16 points higher";
    EXPECT_EQ(bar().panel().alpha(), 0);
    advanceTo(shownAt + 0.2);
    EXPECT_EQ(bar().panel().frame(), target);
    EXPECT_EQ(bar().panel().alpha(), 1);

    advance(0.5);
    for (double x : {600.0, 720.0, 900.0}) dragToAppKit({x, 895});
    EXPECT_EQ(desktop.mainQueue().pendingCount(), 0u) << "no new animation";
    EXPECT_EQ(bar().panel().frame(), target);
}

TEST_F(LayoutBarTest, APointHitsTheFirstCellWhoseDrawnRectangleGrownByTwoPointsHoldsIt) {
    LayoutBar shown;
    shown.show(screen);
    ASSERT_EQ(shown.axFrame(), kBarAX);
    struct Case {
        const char* where;
        Point local; // in the bar
        std::optional<LayoutSlot> slot;
    };
    const Case cases[] = {
        {"inside the first cell", {30, 40}, LayoutSlot{0, 0}},
        {"2 outside the cell, half a point beyond the tile", {13.5, 40}, LayoutSlot{0, 0}},
        {"a little further out", {13.4, 40}, std::nullopt},
        {"2 above the cell", {30, 13.5}, LayoutSlot{0, 0}},
        {"just under 2 below the cell", {30, 70.4}, LayoutSlot{0, 0}},
        {"2 below the cell", {30, 70.5}, std::nullopt},
        {"where both halves' hit areas overlap: slot order decides", {60, 40}, LayoutSlot{0, 0}},
        {"the overlap's far side", {60.4, 40}, LayoutSlot{0, 0}},
        {"past the overlap", {60.5, 40}, LayoutSlot{0, 1}},
        {"just under 2 right of the second cell", {106.4, 40}, LayoutSlot{0, 1}},
        {"inside the grown tile, outside its cells", {106.5, 40}, std::nullopt},
        {"between two tiles", {112, 40}, std::nullopt},
        {"2 left of the next tile's first cell", {117.5, 40}, LayoutSlot{1, 0}},
        {"the middle third", {371, 40}, LayoutSlot{3, 1}},
        {"the stack's top", {500, 20}, LayoutSlot{4, 1}},
        {"the stack's bottom", {500, 60}, LayoutSlot{4, 2}},
        {"the grid's bottom right", {600, 60}, LayoutSlot{5, 3}},
        {"a tile's name", {40, 88}, std::nullopt},
        {"left of the bar", {-5, 40}, std::nullopt},
    };
    for (const auto& c : cases) {
        const Point q{kBarAX.minX() + c.local.x, kBarAX.minY() + c.local.y};
        EXPECT_EQ(shown.slot(q), c.slot) << c.where;
    }
}

// On a display with more pixels to a point the bar takes its points in
// pixels, centred and below the menu bar as far in points, so that its tiles
// and names fit; a point over it hits the slot drawn there.
TEST_F(LayoutBarTest, OnAScaledDisplayTheBarTakesItsSizeInPointsAndHitsTheSlotsDrawnThere) {
    struct Case {
        double scale;
        Rect axFrame;
    };
    const Case cases[] = {
        {1, kBarAX},
        {1.5, Rect(240, 40, 960, 156)},
        {2, Rect(80, 45, 1280, 208)},
        // A scale that makes no sense is taken as 1.
        {0, kBarAX},
        {std::numeric_limits<double>::quiet_NaN(), kBarAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        scaleScreens(c.scale);
        LayoutBar shown;
        shown.show(desktop.screens().screens().front());
        EXPECT_EQ(shown.axFrame(), c.axFrame);
        advance(0.5);
        EXPECT_EQ(shown.panel().frame(), Display::flip(c.axFrame));
        const double s = c.axFrame.width() / kBarAX.width();
        for (const LayoutSlot slot : {LayoutSlot{0, 1}, LayoutSlot{3, 1}, LayoutSlot{5, 3}}) {
            const Rect cell = LayoutBar::slotRect(slot.templateIndex, slot.slot);
            const Point q{c.axFrame.minX() + cell.midX() * s, c.axFrame.minY() + cell.midY() * s};
            EXPECT_EQ(shown.slot(q), slot) << q;
        }
        EXPECT_EQ(shown.slot({c.axFrame.minX() + 112 * s, c.axFrame.minY() + 40 * s}), std::nullopt)
            << "between two tiles";
    }
}

TEST_F(LayoutBarTest, HoveringASlotHighlightsItAndMovesThePreviewToItsFrameOnTheDisplay) {
    grabAndMove();
    dragOntoSlot(0, 1);
    EXPECT_EQ(snapper->barSlot(), (LayoutSlot{0, 1}));
    EXPECT_EQ(bar().model().hovered, (LayoutSlot{0, 1}));
    EXPECT_EQ(snapper->zone(), std::nullopt);
    EXPECT_TRUE(snapper->overlay().isVisible);
    EXPECT_EQ(zonePanel().frame(), Display::flip(window->frame)) << "grows from the window";
    advance(0.5);
    EXPECT_EQ(zonePanel().frame(), kRightHalfPreview);
    EXPECT_FALSE(ghostPanel().isVisible()) << "no ghost on the bar";
    const int draws = barView()->displayRequests;

    // The same slot again, a little further on: nothing new.
    const Rect cell = LayoutBar::slotRect(0, 1);
    dragToBarPoint({cell.midX() + 3, cell.midY() - 3});
    EXPECT_EQ(desktop.mainQueue().pendingCount(), 0u);
    EXPECT_EQ(barView()->displayRequests, draws);

    // Another template: the preview moves there.
    dragToBarPoint({LayoutBar::slotRect(3, 0).midX(), LayoutBar::slotRect(3, 0).midY()});
    EXPECT_EQ(bar().model().hovered, (LayoutSlot{3, 0}));
    EXPECT_EQ(barView()->displayRequests, draws + 1);
    advance(0.5);
    EXPECT_EQ(zonePanel().frame(), Rect(6, 6, 468, 863)) << "the left third";
    release();
}

TEST_F(LayoutBarTest, AroundTheBarItStaysOpenWithNothingChosenAndFartherAwayItHides) {
    struct Case {
        const char* name;
        Point local; // relative to the bar's top-left corner, Accessibility axes
        bool kept;
    };
    const Case cases[] = {
        {"40 left of the bar", {-40, 50}, true},
        {"40.5 left of the bar", {-40.5, 50}, false},
        {"just under 40 below the bar", {320, 104 + 39.9}, true},
        {"40 below the bar", {320, 104 + 40}, false},
        {"40 right of the bar", {640 + 39.9, 50}, true},
        {"on the display's top edge above the bar", {600, -35}, true},
        {"between the tiles", {112, 40}, true},
    };
    for (const auto& c : cases) {
        placeWindow();
        grabAndMove();
        dragOntoSlot(1, 0);
        ASSERT_EQ(snapper->barSlot(), (LayoutSlot{1, 0})) << c.name;
        advance(0.5);
        dragToBarPoint(c.local);
        EXPECT_EQ(snapper->barSlot(), std::nullopt) << c.name;
        EXPECT_EQ(bar().model().hovered, std::nullopt) << c.name;
        EXPECT_FALSE(snapper->overlay().isVisible) << c.name << ": the preview fades";
        EXPECT_EQ(bar().screen().has_value(), c.kept) << c.name;
        advance(0.5);
        EXPECT_EQ(bar().panel().isVisible(), c.kept) << c.name;
        EXPECT_FALSE(zonePanel().isVisible()) << c.name;
        // Far from the bar it hides and the edge zones work again.
        dragToAppKit({2, 450});
        EXPECT_EQ(snapper->zone(), WA::leftHalf) << c.name;
        EXPECT_FALSE(bar().screen().has_value()) << c.name;
        release();
    }
}

TEST_F(LayoutBarTest, TheStripStraightAboveTheBarKeepsItOpenBelowATallPanel) {
    // A second display with a 100-point panel: the bar sits 110 points down,
    // its 40-point margin leaves 70 points to the top edge.
    platform::Screen second = desktop.screens().addWithMenuBar(Rect(1440, 0, 1920, 1080), 100);
    grabAndMove();
    dragToAppKit({2400, 1075});
    ASSERT_TRUE(bar().screen());
    ASSERT_EQ(bar().screen()->id, second.id);
    const Rect b = bar().axFrame();
    EXPECT_EQ(b, Rect(2080, -70, 640, 104));
    dragToAppKit(appKit({b.minX() - 40, -179})); // straight above, near the top edge
    EXPECT_TRUE(bar().screen().has_value()) << "kept";
    dragToAppKit(appKit({b.minX() - 41, -150}));
    EXPECT_FALSE(bar().screen().has_value()) << "beside the strip it hides";
    release();
}

TEST_F(LayoutBarTest, AroundTheBarThePreviewFadesOnceAndIsGoneWhileThePointerKeepsMoving) {
    grabAndMove();
    dragOntoSlot(0, 0);
    advance(0.5);
    ASSERT_EQ(zonePanel().alpha(), 1);
    dragToBarPoint({-20, 50});
    const double leftAt = now();
    // A hand never rests: an event every 20 ms.
    for (int i = 1; i <= 8; ++i) {
        advanceTo(leftAt + 0.02 * i);
        dragToBarPoint({-20.0 - i, 50});
    }
    EXPECT_FALSE(zonePanel().isVisible())
        << "faded out within 0.12 s of leaving the slot, alpha " << zonePanel().alpha();
    EXPECT_TRUE(barShown());
    release();
}

TEST_F(LayoutBarTest, WithTheSettingOffTheTopCentreIsTheMaximizeZone) {
    set("layoutBar", false);
    grabAndMove();
    dragToAppKit({720, 897});
    EXPECT_FALSE(bar().panel().isVisible());
    EXPECT_EQ(snapper->zone(), WA::maximize);
    dragToAppKit({720, 890});
    EXPECT_EQ(snapper->zone(), std::nullopt);
    EXPECT_FALSE(bar().panel().isVisible());
    dragToAppKit({720, 897});
    release();
    advance(1);
    ASSERT_EQ(snaps.size(), 1u);
    EXPECT_EQ(window->frame, Rect(0, 25, 1440, 875));
}

TEST_F(LayoutBarTest, ReleasingAwayFromTheSlotsDropsNothing) {
    grabAndMove();
    dragOntoSlot(2, 1);
    dragToBarPoint({-20, 50});
    release();
    advance(1);
    EXPECT_TRUE(WindowManager::shared().history().empty());
    EXPECT_TRUE(snaps.empty());
    EXPECT_FALSE(bar().panel().isVisible());
    EXPECT_EQ(snapper->barSlot(), std::nullopt);
}

} // namespace
} // namespace halvorin
