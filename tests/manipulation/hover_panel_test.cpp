// The hover panel's life cycle on the simulated desktop: when it looks at the
// pointer, when the panel stays, and how it goes (after a delay, faded or at
// once, and not while held).
#include "engine/PanelFades.h"
#include "manipulation/HoverPanel.h"
#include "manipulation/OverlayViews.h"
#include "picker/SnapPicker.h"
#include "support/EngineFixture.h"

#include <memory>
#include <vector>

namespace halvorin {
namespace {

using platform::EventType;

class HoverPanelTest : public test::EngineFixture {
protected:
    static constexpr double kInterval = 0.06, kDelay = 0.3, kFade = 0.12, kMargin = 8;
    // Where the owner's target lies, Accessibility coordinates: the panel
    // shows over its top-left corner.
    const Rect kTarget{100, 100, 200, 100};
    const Rect kPanel{100, 100, 50, 20};

    void SetUp() override {
        EngineFixture::SetUp();
        addStandardScreen();
        make({});
    }
    void TearDown() override {
        hover.reset();
        EngineFixture::TearDown();
    }

    // A running panel of the given timing (its interval, delay, fade and
    // margin are the fixture's), whose owner shows it over the target.
    void make(HoverPanel::Timing timing) {
        timing.checkInterval = kInterval;
        timing.hideDelay = kDelay;
        timing.fadeOutDuration = kFade;
        timing.keepMargin = kMargin;
        timing.hideMask = platform::maskOf(EventType::leftMouseDown);
        hover = std::make_unique<HoverPanel>(timing, Rect(0, 0, 10, 10));
        hover->panel().setContentView(std::make_shared<PlainOverlayView>(std::make_shared<const ZoneLook>()));
        looks.clear();
        leaves = gones = 0;
        hover->follow = [this](Point p) {
            looks.push_back(p);
            if (!kTarget.contains(p)) return false;
            hover->shown();
            if (!hover->fullyShown()) {
                hover->panel().setFrame(flip(kPanel));
                PanelFades::fadeIn(hover->panel(), 0, 0.1);
            }
            return true;
        };
        hover->leaving = [this] { ++leaves; };
        hover->gone = [this] { ++gones; };
        hover->start();
    }

    static Rect flip(const Rect& ax) { return Rect(ax.minX(), 900 - ax.maxY(), ax.width(), ax.height()); }
    // The pointer moves to an Accessibility point (the desktop reports only a
    // pointer that moved); `after` seconds pass.
    void moveTo(Point ax, double after = 0.07) {
        desktop.input().postMouse(EventType::mouseMoved, {ax.x, 900 - ax.y});
        advance(after);
    }
    // A click elsewhere, AppKit coordinates: hover is not reported while a
    // button is held.
    void click(Point at) {
        desktop.input().postMouse(EventType::leftMouseDown, at);
        desktop.input().postMouse(EventType::leftMouseUp, at);
    }
    bool visible() { return hover->panel().isVisible(); }

    std::unique_ptr<HoverPanel> hover;
    std::vector<Point> looks;
    int leaves = 0, gones = 0;
};

TEST_F(HoverPanelTest, ShowsWhereTheOwnerFindsItsTargetAndGoesAfterTheDelayAndTheFade) {
    EXPECT_EQ(hover->panel().level(), platform::panelLevel::kFloating);
    EXPECT_FALSE(hover->panel().ignoresMouseEvents());
    EXPECT_TRUE(hover->isRunning());

    moveTo({150, 150}, 0.2);
    ASSERT_EQ(looks.size(), 1u);
    EXPECT_EQ(looks[0], Point(150, 150)) << "the owner gets Accessibility coordinates";
    ASSERT_TRUE(hover->fullyShown());

    // Off the target: the hide waits, and a return within the delay keeps it.
    moveTo({400, 400});
    EXPECT_TRUE(hover->hidePending());
    moveTo({160, 160}, 0.5);
    EXPECT_FALSE(hover->hidePending());
    EXPECT_TRUE(hover->fullyShown());
    EXPECT_EQ(leaves, 0);

    // Away for good: after the delay it fades, then goes.
    moveTo({400, 400}, kDelay - 0.05);
    EXPECT_TRUE(hover->fullyShown());
    advance(0.1);
    EXPECT_EQ(leaves, 1);
    EXPECT_TRUE(visible()) << "fading";
    EXPECT_FALSE(hover->fullyShown());
    advance(kFade + 0.05);
    EXPECT_FALSE(visible());
    EXPECT_EQ(gones, 1);
}

TEST_F(HoverPanelTest, ShownAgainDuringItsFadeItStays) {
    moveTo({150, 150}, 0.2);
    hover->hide(true);
    ASSERT_EQ(leaves, 1);
    moveTo({170, 150}, 0.5);
    EXPECT_TRUE(hover->fullyShown());
    EXPECT_EQ(gones, 0) << "the fade's end leaves a panel shown again";
}

// Near a fully shown panel the owner is not asked: the pointer on its way to
// the panel's button may leave the target.
TEST_F(HoverPanelTest, TheKeepMarginAroundAShownPanelHoldsItWithoutAskingTheOwner) {
    moveTo({150, 150}, 0.2);
    looks.clear();
    struct Case {
        Point at;
        bool asked;
    };
    // The panel spans x 100..150, y 100..120.
    for (const Case& c : {Case{{157, 127}, false}, Case{{95, 95}, false}, Case{{150 + kMargin + 1, 110}, true},
                          Case{{120, 120 + kMargin + 1}, true}}) {
        SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y);
        looks.clear();
        moveTo(c.at);
        EXPECT_EQ(!looks.empty(), c.asked);
        EXPECT_FALSE(hover->hidePending());
        EXPECT_TRUE(visible());
    }
}

TEST_F(HoverPanelTest, LooksAreBoundedByTheIntervalTheLeastMoveAndTheOwnersInterest) {
    struct Step {
        double x;
        double after; // seconds before the next step
    };
    struct Case {
        const char* name;
        double leastMove;
        bool interested;
        std::vector<Step> steps;
        std::size_t looks;
    };
    const std::vector<Case> cases = {
        // Each hover is its own look once the interval has passed.
        {"spaced", 0, true, {{400, 0.07}, {401, 0.07}, {402, 0.07}}, 3},
        // Under the least move: not a look, and no interval spent.
        {"least move", 2, true, {{400, 0.07}, {401.5, 0.07}, {402, 0.07}}, 2},
        // An owner with nothing to show there: no look at all.
        {"not interested", 0, false, {{400, 0.07}, {420, 0.07}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HoverPanel::Timing timing;
        timing.leastMove = c.leastMove;
        make(timing);
        if (!c.interested) hover->listening = [] { return false; };
        for (const Step& s : c.steps) moveTo({s.x, 500}, s.after);
        EXPECT_EQ(looks.size(), c.looks);
    }

    // Hover handed over faster than the interval, whatever delivers it.
    make({});
    platform::InputEvent e;
    e.type = EventType::mouseMoved;
    e.location = {400, 400};
    for (const double t : {1.0, 1.03, 1.059, 1.0625, 1.1, 1.125}) {
        e.timestamp = t;
        e.location.x += 10;
        hover->hovered(e);
    }
    EXPECT_EQ(looks.size(), 3u) << "at 1.0, 1.0625 and 1.125";
}

TEST_F(HoverPanelTest, APressElsewhereThePickerAndStopHideItButNotWhileHeld) {
    // A press elsewhere fades it out.
    moveTo({150, 150}, 0.2);
    click({700, 100});
    advance(0.01);
    EXPECT_EQ(leaves, 1);
    advance(kFade + 0.05);
    EXPECT_FALSE(visible());

    // Held: neither the pointer leaving nor a press hides it.
    bool held = true;
    hover->held = [&held] { return held; };
    moveTo({155, 150}, 0.2);
    moveTo({400, 400}, 1);
    click({700, 100});
    advance(0.2);
    EXPECT_TRUE(hover->fullyShown());
    EXPECT_FALSE(hover->hidePending());
    held = false;

    // Stopped: nothing listens any more and the panel stays for its owner to hide.
    hover->stop();
    EXPECT_FALSE(hover->isRunning());
    EXPECT_FALSE(desktop.input().hearsMotion());
    moveTo({410, 400}, 1);
    EXPECT_TRUE(hover->fullyShown());

    // The picker open: the next look hides it, faded or at once as asked.
    addApp(10, "Editor");
    addApp(20, "Notes");
    auto& w = desktop.addWindow(10, Rect(0, 25, 720, 875), "left");
    desktop.addWindow(20, Rect(300, 300, 400, 300), "notes");
    for (const bool fade : {true, false}) {
        SCOPED_TRACE(fade);
        HoverPanel::Timing timing;
        timing.fadeForPicker = fade;
        make(timing);
        // The desktop reports only a pointer that moved: each round its own points.
        const double x = fade ? 200 : 250;
        moveTo({x, 150}, 0.2);
        ASSERT_TRUE(hover->fullyShown());
        SnapPicker::shared().replace(AXWindow::make(w.element(), w.pid));
        ASSERT_TRUE(SnapPicker::shared().panel());
        moveTo({x + 10, 150}, 0.01);
        EXPECT_EQ(visible(), fade);
        EXPECT_EQ(hover->panel().contentAlpha(), fade ? 0 : 1);
        advance(kFade + 0.05);
        EXPECT_FALSE(visible());
        EXPECT_EQ(gones, 1);
        SnapPicker::shared().dismiss(false);
        advance(1);
    }
}

} // namespace
} // namespace halvorin
