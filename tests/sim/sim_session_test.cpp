// The simulated session around the windows: displays, applications, settings, beeps and panels.
#include <gtest/gtest.h>

#include "support/SimDesktopFixture.h"

#include <vector>

namespace halvorin::sim {
namespace {

using platform::ActivationPolicy;

// Checks the parts of the simulated desktop that surround its windows. The tests stage state on
// the desktop's own objects and read it back through the platform interface, so both sides must
// agree on the same data. Time is virtual: animations move only when a test advances the clock,
// and completions arrive through the main queue. The last test builds its own desktop without the
// fixture, because it has to destroy that desktop while a panel and an observer are still alive.
class SimSession : public test::SimDesktopFixture {};

TEST_F(SimSession, DisplaysInAnyArrangementWithAMainDisplay) {
    EXPECT_TRUE(platform::screens().screens().empty());
    EXPECT_EQ(platform::screens().mainScreen(), std::nullopt);

    const platform::Screen primary = addStandardScreen();
    // Above the primary and to its left, in AppKit coordinates (y up).
    const platform::Screen upper = desktop.screens().addWithMenuBar(Rect(-200, 900, 1920, 1080), 25,
                                                                    {.left = 0, .bottom = 70, .right = 0});
    // Here the visible frame is given outright instead of derived: 40 points are kept free at the
    // left, so x goes from -1080 to -1040 and the width from 1080 to 1040.
    const platform::Screen side = desktop.screens().add(Rect(-1080, -500, 1080, 1920), Rect(-1040, -500, 1040, 1920));

    EXPECT_EQ(primary.visibleFrame, Rect(0, 0, 1440, 875));
    // With y pointing up, the bottom inset raises the origin, 900 + 70 = 970, and the menu bar
    // only shortens the height: 1080 - 25 - 70 = 985.
    EXPECT_EQ(upper.visibleFrame, Rect(-200, 970, 1920, 985));
    // Side insets shift x and narrow the width: 1000 - 60 - 40 = 900. The menu bar leaves 800 - 30
    // = 770 of the height.
    EXPECT_EQ(SimScreens::visibleFrame(Rect(0, 0, 1000, 800), 30, {.left = 60, .bottom = 0, .right = 40}),
              Rect(60, 0, 900, 770));
    auto screens = platform::screens().screens();
    // Asserted, not expected, because the indexing below needs three entries. They come in the
    // order they were added.
    ASSERT_EQ(screens.size(), 3u);
    EXPECT_EQ(screens[0], primary);
    EXPECT_EQ(screens[2].frame, side.frame);
    EXPECT_EQ(platform::screens().mainScreen(), primary);

    desktop.screens().setMain(side.id);
    EXPECT_EQ(platform::screens().mainScreen(), side);
    desktop.screens().remove(side.id); // the main display unplugged: the first takes over
    EXPECT_EQ(platform::screens().mainScreen(), primary);
    desktop.screens().removeAll();
    EXPECT_EQ(platform::screens().mainScreen(), std::nullopt);
}

TEST_F(SimSession, TheWorkspaceReportsApplicationsSettingsAndBeeps) {
    addApp(200, "Editor");
    Application& helper = desktop.addApplication(300, "org.example.helper", "Helper", ActivationPolicy::accessory);
    // Changed after the application was added; the list taken below still shows it, so the
    // returned reference is the live record.
    helper.info.hidden = true;
    auto& ws = platform::workspace();

    const auto apps = ws.runningApplications();
    ASSERT_EQ(apps.size(), 2u);
    EXPECT_EQ(apps[0].bundleIdentifier, "org.example.editor");
    EXPECT_EQ(apps[1].activationPolicy, ActivationPolicy::accessory);
    EXPECT_TRUE(apps[1].hidden);

    // Adding applications activates none of them; the frontmost one stays empty until it is set.
    EXPECT_EQ(ws.frontmostApplication(), std::nullopt);
    desktop.workspace().setFrontmost(300);
    EXPECT_EQ(ws.frontmostApplication()->name, "Helper");

    EXPECT_EQ(ws.ownPid(), SimWorkspace::kDefaultOwnPid);
    desktop.workspace().setOwnPid(200);
    EXPECT_EQ(ws.ownPid(), 200);
    EXPECT_FALSE(ws.reduceMotion());
    desktop.workspace().setReduceMotion(true);
    EXPECT_TRUE(ws.reduceMotion());
    ws.beep();
    ws.beep();
    EXPECT_EQ(desktop.workspace().beepCount(), 2);

    // Defaults live in memory and start empty for every test.
    EXPECT_EQ(platform::defaults().object("gap"), std::nullopt);
    // The clock starts at 0, and nothing done in this test moves it.
    EXPECT_EQ(desktop.mainQueue().now(), 0);
}

TEST_F(SimSession, PanelsRecordWhatTheyShowAndAnimateOnTheVirtualClock) {
    auto panel = platform::current().makePanel();
    auto second = platform::current().makePanel();
    ASSERT_EQ(desktop.panels().size(), 2u);
    // A plain pointer that owns nothing. It is valid only while the unique_ptr panel lives, so it
    // must not be used after the reset at the end.
    SimPanel* recorded = desktop.panels()[0];
    EXPECT_EQ(recorded, panel.get());

    panel->setFrame(Rect(0, 0, 720, 875));
    panel->setLevel(platform::panelLevel::kFloating);
    panel->setAlpha(0.5);
    panel->setIgnoresMouseEvents(true);
    panel->setOnAllDesktops(true);
    panel->orderFrontRegardless();
    EXPECT_EQ(recorded->frame(), Rect(0, 0, 720, 875));
    EXPECT_EQ(recorded->level(), platform::panelLevel::kFloating);
    EXPECT_TRUE(recorded->isVisible());
    EXPECT_TRUE(recorded->onAllDesktops());
    EXPECT_TRUE(recorded->ignoresMouseEvents());

    // Without a content view there is no layer to animate, so callers must be ready for null.
    EXPECT_EQ(panel->contentLayer(), nullptr);
    panel->setContentView(std::make_shared<SimView>("preview"));
    panel->setContentAlpha(0.25);
    EXPECT_EQ(panel->contentAlpha(), 0.25);
    platform::LayerAnimations* layer = panel->contentLayer();
    ASSERT_NE(layer, nullptr);
    // Repeated calls give the same layer as long as the view stays, so animations added through
    // one pointer are visible through the other.
    EXPECT_EQ(panel->contentLayer(), layer);
    bool faded = false;
    layer->add("fade", {platform::keypath::kOpacity, 0, 1, 0.2}, [&] { faded = true; });
    advance(0.1);
    // The opacity runs from 0 to 1 in 0.2 s, so after 0.1 s it stands halfway at 0.5. The
    // completion is due only at the full 0.2 s.
    EXPECT_DOUBLE_EQ(*layer->presentationValue(platform::keypath::kOpacity), 0.5);
    advance(0.1);
    EXPECT_TRUE(faded);

    // A new view ends the old layer's animations, completions included.
    bool cut = false;
    layer->add("fade", {platform::keypath::kOpacity, 1, 0, 0.2}, [&] { cut = true; });
    panel->setContentView(std::make_shared<SimView>("picker"));
    // The clock is not advanced, so the completion can only come from the change of view and not
    // from the 0.2 s running out.
    desktop.mainQueue().runPending();
    EXPECT_TRUE(cut);

    // Destroying a panel takes it off the desktop's list, which leaves the second one at index 0.
    panel.reset();
    ASSERT_EQ(desktop.panels().size(), 1u);
    EXPECT_EQ(desktop.panels()[0], second.get());
}

TEST(SimDesktopLifetime, APanelOrObserverMayOutliveItsDesktop) {
    // Both are declared outside the inner scope so that they are destroyed after the desktop.
    std::unique_ptr<platform::Panel> panel;
    std::unique_ptr<platform::AXObserver> observer;
    {
        Desktop desktop;
        desktop.addApplication(200, "org.example.app", "App");
        Window& w = desktop.addWindow(200, Rect(0, 25, 400, 300));
        panel = desktop.makePanel();
        panel->setContentView(std::make_shared<SimView>());
        // The clock never advances in this test, so this one second animation is still running
        // when the desktop goes.
        panel->contentLayer()->add("fade", {platform::keypath::kOpacity, 0, 1, 1});
        observer = desktop.accessibility().createObserver(200, [](const platform::AXElement&, const std::string&) {});
        observer->addNotification(w.element(), platform::ax::kWindowMiniaturized);
        // Leaves a notification for the observer on its way when the desktop is destroyed, since
        // notifications are delivered through the main queue.
        desktop.setMinimized(w, true);
    }
    // The observer can still be called and answers with an error, without reaching for the desktop
    // that is gone.
    EXPECT_EQ(observer->addNotification(platform::AXElement{}, platform::ax::kWindowMiniaturized),
              platform::AXError::invalidUIElement);
    observer.reset();
    panel.reset(); // ends its animation on the queue it kept alive
}

} // namespace
} // namespace halvorin::sim
