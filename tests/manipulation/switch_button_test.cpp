// The Switch pill on the simulated desktop: when it shows and hides as the
// pointer moves over time, what a click on it does, and the front-most
// window under a point through overlays.
#include "engine/SnapGroups.h"
#include "manipulation/SideSwitcher.h"
#include "picker/SnapPicker.h"
#include "support/EngineFixture.h"

#include <vector>

namespace halvorin {
namespace {

using platform::EventType;

class SwitchButtonTest : public test::EngineFixture {
protected:
    static constexpr std::int32_t kEditor = 10, kBrowser = 20, kNotes = 30;
    // The halves of the visible frame (0, 25, 1440, 875), Accessibility coordinates.
    const Rect kLeft{0, 25, 720, 875};
    const Rect kRight{720, 25, 720, 875};

    void SetUp() override {
        EngineFixture::SetUp();
        addStandardScreen();
        addApp(kEditor, "Editor");
        addApp(kBrowser, "Browser");
        addApp(kNotes, "Notes");
        left = &desktop.addWindow(kEditor, kLeft, "left");
        right = &desktop.addWindow(kBrowser, kRight, "right");
        pill = std::make_unique<SwitchButton>();
        pill->onClick = [this](const AXWindowRef& w) { clicks.push_back(w); };
        pill->start();
    }
    void TearDown() override {
        pill.reset();
        EngineFixture::TearDown();
    }

    sim::SimInput& input() { return desktop.input(); }
    static Point appKit(Point ax) { return {ax.x, 900 - ax.y}; }
    // The pointer comes to rest at an Accessibility point; the hover check
    // has run once this returns.
    void hover(Point ax) {
        input().postMouse(EventType::mouseMoved, appKit(ax));
        advance(0.07);
    }
    platform::Panel& panel() { return pill->panel(); }
    bool fullyShown() { return panel().isVisible() && panel().contentAlpha() == 1; }
    // The pill over a window frame, AppKit coordinates.
    static Rect pillOver(const Rect& ax) { return Rect(ax.midX() - 52, 900 - (ax.minY() + 3) - 28, 104, 28); }
    PlainOverlayView& view() { return *std::static_pointer_cast<PlainOverlayView>(pill->view()); }

    sim::Window* left = nullptr;
    sim::Window* right = nullptr;
    std::unique_ptr<SwitchButton> pill;
    std::vector<AXWindowRef> clicks;
};

// On a display with more pixels to a point the pill takes its points in
// pixels, as far below the window's top edge in points, so that its label
// fits; it stays centred on the window.
TEST_F(SwitchButtonTest, OnAScaledDisplayThePillTakesItsSizeInPoints) {
    for (const double scale : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE(scale);
        scaleScreens(scale);
        pill->stop();
        pill->start();
        // A point of its own each time: the pointer must have moved.
        hover({100 + 100 * scale, 25 + 10});
        ASSERT_TRUE(panel().isVisible());
        EXPECT_EQ(panel().frame(),
                  Rect(kLeft.midX() - 52 * scale, 900 - (25 + 3 * scale) - 28 * scale, 104 * scale, 28 * scale));
    }
}

TEST_F(SwitchButtonTest, ShowsOverTheTopBandOfATiledWindowAndLeavesWhenThePointerHasLeftForAWhile) {
    ASSERT_TRUE(view().pill) << "the panel holds the pill";
    EXPECT_EQ(view().pill->label, "Switch");
    EXPECT_EQ(view().pill->accessibilityLabel, "Switch this side");
    EXPECT_EQ(panel().level(), platform::panelLevel::kFloating);
    EXPECT_FALSE(panel().ignoresMouseEvents()) << "the pill takes clicks";

    hover({200, 25 + 30});
    ASSERT_TRUE(panel().isVisible()) << "30 points below the top edge is in the band";
    EXPECT_EQ(panel().frame(), pillOver(kLeft));
    ASSERT_TRUE(pill->current());
    EXPECT_EQ(pill->current()->id, left->number);
    EXPECT_EQ(pill->current()->pid, kEditor);
    advance(0.2);
    EXPECT_TRUE(fullyShown());

    // 30.5 points below: a hide is scheduled, not done.
    hover({210, 25 + 30.5});
    EXPECT_TRUE(pill->hidePending());
    advance(0.2);
    EXPECT_TRUE(panel().isVisible());
    // Back within 0.35 s: it stays, without blinking.
    hover({220, 40});
    EXPECT_FALSE(pill->hidePending());
    advance(1);
    EXPECT_TRUE(fullyShown());

    // Away for good: it fades out after 0.35 s and 0.12 s of fade.
    hover({220, 400});
    advance(0.25);
    EXPECT_TRUE(fullyShown()) << "the hide waits 0.35 s";
    advance(0.1);
    EXPECT_TRUE(panel().isVisible()) << "fading out";
    EXPECT_EQ(panel().contentAlpha(), 0);
    EXPECT_FALSE(pill->current());
    advance(0.2);
    EXPECT_FALSE(panel().isVisible());
}

TEST_F(SwitchButtonTest, KeepsThePillUnderThePointerFollowsWindowsAndReappearsDuringItsFade) {
    hover({360, 40});
    advance(0.2);
    ASSERT_TRUE(fullyShown());
    // Onto the pill's lower edge and 5 points below it: the keep zone.
    hover({360, 25 + 3 + 28 + 5});
    EXPECT_FALSE(pill->hidePending()) << "within 6 points of the pill";
    EXPECT_EQ(panel().frame(), pillOver(kLeft));

    // Another tiled window's band: the pill jumps there without a fade.
    hover({1000, 30});
    EXPECT_TRUE(fullyShown());
    EXPECT_EQ(panel().frame(), pillOver(kRight));
    EXPECT_EQ(pill->current()->id, right->number);

    // The hovered window moves (now tiled as the right third): the pill follows.
    const Rect third{960, 25, 480, 875};
    right->frame = third;
    advance(0.2); // the window list is taken afresh
    hover({1200, 35});
    EXPECT_EQ(panel().frame(), pillOver(third));

    // A click elsewhere fades it out; hovering a band during the fade shows
    // it again, and the fade's end leaves it on screen.
    input().postMouse(EventType::leftMouseDown, appKit({600, 500}));
    input().postMouse(EventType::leftMouseUp, appKit({600, 500}));
    EXPECT_FALSE(pill->current());
    EXPECT_EQ(panel().contentAlpha(), 0);
    input().postMouse(EventType::mouseMoved, appKit({300, 40}));
    advance(0.5);
    EXPECT_TRUE(fullyShown());
    EXPECT_EQ(panel().frame(), pillOver(kLeft));
}

TEST_F(SwitchButtonTest, OnlyTiledOrGroupedWindowsOfOtherProgramsUnderThePointerGetThePill) {
    struct Row {
        const char* name;
        std::function<void()> stage;
        bool shown;
    };
    const Row rows[] = {
        {"a tiled window", [] {}, true},
        {"a window neither tiled nor grouped", [&] { left->frame = Rect(100, 100, 500, 500); }, false},
        {"a grouped window that is not tiled",
         [&] {
             left->frame = Rect(100, 100, 500, 500);
             SnapGroups::shared().groups.push_back(std::make_shared<SnapGroup>(
                 "g", std::vector<AXWindowRef>{AXWindow::make(left->element(), left->pid),
                                               AXWindow::make(right->element(), right->pid)}));
         },
         true},
        {"a screen-sized overlay on another layer is looked through",
         [&] {
             platform::WindowInfo overlay{901, kNotes, 25, Rect(0, 0, 1440, 900), "Notes", "dim"};
             desktop.windowServer().addEntry(overlay, 0);
         },
         true},
        {"a small floating panel over the band hides it",
         [&] {
             platform::WindowInfo palette{902, kNotes, 3, Rect(150, 30, 200, 200), "Notes", "palette"};
             desktop.windowServer().addEntry(palette, 0);
         },
         false},
        {"our own window over the band is passed over",
         [&] {
             platform::WindowInfo own{903, desktop.workspace().ownPid(), 0, Rect(150, 30, 200, 200), "", ""};
             desktop.windowServer().addEntry(own, 0);
         },
         true},
    };
    double x = 200;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The last check's place outlives a stop: each row hovers elsewhere.
        x += 10;
        pill->stop();
        SnapGroups::shared().groups.clear();
        desktop.windowServer().clearEntries();
        left->frame = kLeft;
        row.stage();
        advance(1); // a fresh window list
        pill->start();
        hover({x, left->frame.minY() + 10});
        EXPECT_EQ(panel().isVisible(), row.shown);
    }
}

TEST_F(SwitchButtonTest, APressOnThePillThatMovesHandsTheWindowToTheDesktopsMoveAndOpensNothing) {
    hover({200, 40});
    advance(0.2);
    ASSERT_TRUE(fullyShown());
    ASSERT_TRUE(view().drag);
    view().drag();
    EXPECT_TRUE(clicks.empty()) << "a drag is no click";
    EXPECT_FALSE(panel().isVisible()) << "hidden at once, out of the drag's way";
    ASSERT_TRUE(left->desktopDrag) << "the desktop moves the window under the pill with the pointer";
    EXPECT_FALSE(right->desktopDrag);
    EXPECT_EQ(left->desktopDrag->size, kLeft.size);

    // The window under a pill is gone by the drag: nothing moves.
    left->desktopDrag.reset();
    hover({1000, 40});
    advance(0.2);
    ASSERT_TRUE(fullyShown());
    desktop.removeApplication(kBrowser);
    view().drag();
    EXPECT_TRUE(clicks.empty());
    EXPECT_FALSE(left->desktopDrag);
}

TEST_F(SwitchButtonTest, AClickOnThePillHandsOverItsWindowWithoutFadingAndThePickerHidesIt) {
    hover({200, 40});
    advance(0.2);
    ASSERT_TRUE(fullyShown());
    ASSERT_TRUE(view().press);
    view().press();
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0]->windowNumber(), left->number);
    EXPECT_FALSE(panel().isVisible()) << "hidden at once";

    // A window that is gone by the click: nothing happens, the pill stays.
    hover({1000, 40});
    advance(0.2);
    ASSERT_TRUE(fullyShown());
    desktop.removeApplication(kBrowser);
    view().press();
    EXPECT_EQ(clicks.size(), 1u);
    EXPECT_TRUE(panel().isVisible());

    // The picker opened (with a window to offer): the next check hides the
    // pill at once.
    desktop.addWindow(kNotes, Rect(300, 300, 400, 300), "notes");
    SnapPicker::shared().replace(AXWindow::make(left->element(), left->pid));
    ASSERT_TRUE(SnapPicker::shared().panel());
    hover({220, 40});
    EXPECT_FALSE(panel().isVisible());
    SnapPicker::shared().dismiss(false);
}

TEST_F(SwitchButtonTest, HoverChecksAreBoundedAndStopHidesAtOnce) {
    // Motion of less than 2 points (across and down together) is no check.
    hover({200, 40});
    ASSERT_TRUE(panel().isVisible());
    pill->stop();
    EXPECT_FALSE(panel().isVisible());
    EXPECT_FALSE(input().hearsMotion()) << "stopped, nothing listens to the pointer";
    pill->start();
    hover({201, 40.5});
    EXPECT_FALSE(panel().isVisible()) << "1.5 points from the last check";
    hover({201, 41});
    EXPECT_TRUE(panel().isVisible()) << "2 points away";
}

std::optional<TopWindow> top(Point p) { return SwitchButton::topWindow(p); }

TEST_F(SwitchButtonTest, TopWindowLooksThroughFullScreenOverlaysOnly) {
    auto& ws = desktop.windowServer();
    // A screen-sized dimming window and one covering exactly 90 % of the
    // display, both on higher layers.
    ws.addEntry({801, kNotes, 25, Rect(0, 0, 1440, 900), "Notes", "dim"}, 0);
    ws.addEntry({802, kNotes, 20, Rect(0, 0, 1440, 810), "Notes", "ninety"}, 1);
    advance(1);
    auto hit = top({100, 300});
    ASSERT_TRUE(hit);
    EXPECT_EQ(*hit, (TopWindow{left->number, kEditor, kLeft}));

    // A little less than 90 %: it ends the search.
    ws.clearEntries();
    ws.addEntry({803, kNotes, 20, Rect(0, 0, 1440, 809), "Notes", "almost"}, 0);
    advance(1);
    EXPECT_FALSE(top({100, 300}));
    EXPECT_TRUE(top({100, 850})) << "below it, the tiled window";

    // Entries without an owner or bounds are skipped; one without a number
    // ends the search with nothing.
    ws.clearEntries();
    ws.addEntry({804, std::nullopt, 0, Rect(0, 0, 1440, 900), "", ""}, 0);
    ws.addEntry({805, kNotes, 0, std::nullopt, "", ""}, 1);
    advance(1);
    EXPECT_TRUE(top({100, 300}));
    ws.addEntry({std::nullopt, kNotes, 0, Rect(50, 250, 100, 100), "", ""}, 0);
    advance(1);
    EXPECT_FALSE(top({100, 300}));
    EXPECT_FALSE(top({2000, 300})) << "off every window";

    // With no display, a layered entry cannot be measured: no result.
    ws.clearEntries();
    ws.addEntry({806, kNotes, 25, Rect(0, 0, 1440, 900), "Notes", "dim"}, 0);
    desktop.screens().removeAll();
    advance(1);
    EXPECT_FALSE(top({100, 300}));
}

} // namespace
} // namespace halvorin
