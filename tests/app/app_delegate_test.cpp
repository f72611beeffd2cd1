// Start-up in its order, the trust wait and the recovery after system
// changes, with the later components still stand-ins.
#include "app/AppDelegate.h"
#include "engine/SnapGroups.h"
#include "picker/StandInPicker.h"
#include "settings/PanelWindows.h"
#include "support/EngineFixture.h"

#include <algorithm>

namespace halvorin {
namespace {

using Trace = std::vector<std::string>;

class AppDelegateTest : public test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        addStandardScreen();
    }
    std::shared_ptr<AppDelegate> launch() {
        auto delegate = std::make_shared<AppDelegate>();
        delegate->applicationDidFinishLaunching();
        return delegate;
    }
    // Launched, with the welcome window's delayed showing behind it.
    std::shared_ptr<AppDelegate> launchAndSettle() {
        auto delegate = launch();
        advance(0.5);
        standInTrace().clear();
        return delegate;
    }
    static Trace take() {
        Trace t = standInTrace();
        standInTrace().clear();
        return t;
    }
    static const Trace& monitoringPass() {
        static const Trace pass = {"DragSnapper.start",    "ModifierDrag.start",  "LinkedResize.start",
                                   "DoubleTapControl.start", "SwitchButton.start", "DividerHandle.start",
                                   "AppRules.start",       "UsageTracker.start",  "AppIndex.refreshIfNeeded"};
        return pass;
    }
    static const Trace& stopAll() {
        static const Trace stops = {"DragSnapper.stop",    "ModifierDrag.stop",  "LinkedResize.stop",
                                    "DoubleTapControl.stop", "SwitchButton.stop", "DividerHandle.stop"};
        return stops;
    }
    static Trace concat(std::initializer_list<Trace> parts) {
        Trace out;
        for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    }
};

TEST_F(AppDelegateTest, FirstLaunchShowsTheWelcomeWindowWhateverTheTrust) {
    for (bool trusted : {true, false}) {
        desktop.accessibility().setTrusted(trusted);
        standInTrace().clear();
        auto delegate = launch();
        Trace expected = {"Updater.init", "CrashReporter.checkAtLaunch", "registerHotKeys"};
        if (trusted) expected = concat({expected, monitoringPass()});
        EXPECT_EQ(take(), expected) << "trusted " << trusted;
        advance(0.39);
        EXPECT_TRUE(take().empty());
        advance(0.01);
        EXPECT_EQ(take(), Trace{"PanelWindows.showWelcome"});
        advance(2);
        EXPECT_TRUE(take().empty()) << "no tiling offer at the first launch";
        resetSharedInstances();
    }
}

TEST_F(AppDelegateTest, WelcomedAndTrustedMakesTheOfferAfterOneSecond) {
    set("welcomed", true);
    auto delegate = launch();
    EXPECT_EQ(take(), concat({{"Updater.init", "CrashReporter.checkAtLaunch", "registerHotKeys"}, monitoringPass()}))
        << "monitoring starts during launch, before the offer";
    advance(0.99);
    EXPECT_TRUE(take().empty());
    advance(0.01);
    EXPECT_EQ(take(), (Trace{"MacTiling.askOnceIfNeeded", "CaptureWarmUp.run"}));
    EXPECT_EQ(desktop.accessibility().promptCount(), 0);
    EXPECT_FALSE(delegate->trustTimer());
}

TEST_F(AppDelegateTest, StatusItemShowsOurGlyphAndBuildsItsMenuEachTimeItOpens) {
    auto delegate = launch();
    ASSERT_EQ(desktop.statusItems().size(), 1u);
    const auto& item = *desktop.statusItems().front();
    EXPECT_EQ(item.symbolName, "rectangle.split.2x1");
    EXPECT_EQ(item.accessibilityDescription, "Halvorin");
    ASSERT_TRUE(item.builder);
    auto menu = item.builder();
    ASSERT_FALSE(menu.empty());
    EXPECT_EQ(menu.back().title, "Quit Halvorin");
    menu.back().action();
    EXPECT_EQ(desktop.terminationCount(), 1);
}

TEST_F(AppDelegateTest, WithoutATrayTheMenuStillAttaches) {
    desktop.setTrayAvailable(false);
    auto delegate = launch();
    const auto& item = *desktop.statusItems().front();
    EXPECT_TRUE(item.symbolName.empty());
    EXPECT_TRUE(item.builder);
}

TEST_F(AppDelegateTest, TrustPollStartsMonitoringOnTheFirstTickThatFindsTrust) {
    set("welcomed", true);
    desktop.accessibility().setTrusted(false);
    auto delegate = launch();
    EXPECT_EQ(desktop.accessibility().promptCount(), 1);
    ASSERT_TRUE(delegate->trustTimer());
    take();
    advance(0.4);
    EXPECT_EQ(take(), Trace{"PanelWindows.showWelcome"}) << "welcomed but untrusted: the tour again";
    advance(1.5 * 3);
    EXPECT_TRUE(take().empty()) << "three ticks without trust do nothing";
    desktop.accessibility().setTrusted(true);
    advance(1.5);
    EXPECT_EQ(take(), monitoringPass());
    advance(15);
    EXPECT_TRUE(take().empty()) << "the poll has stopped";
    EXPECT_EQ(desktop.accessibility().promptCount(), 1) << "no further prompt";
}

TEST_F(AppDelegateTest, MonitoringFollowsTheSwitches) {
    auto delegate = launchAndSettle();
    take();
    set("linkedResize", false);
    set("snapGroups", false);
    delegate->startInputMonitoring();
    Trace expected = monitoringPass();
    expected[2] = "LinkedResize.stop";
    EXPECT_EQ(take(), expected);
    EXPECT_FALSE(SnapGroups::shared().isRunning());
    EXPECT_FALSE(delegate->linkedResize.isRunning());
    EXPECT_TRUE(delegate->dragSnapper.isRunning());
}

TEST_F(AppDelegateTest, SettingsChangesRestartMonitoringOnlyWhenTrusted) {
    auto delegate = launchAndSettle();
    take();
    desktop.accessibility().setTrusted(false);
    PanelWindows::shared().onPrefsChanged();
    EXPECT_TRUE(take().empty());
    desktop.accessibility().setTrusted(true);
    PanelWindows::shared().onPrefsChanged();
    EXPECT_EQ(take(), monitoringPass());
}

TEST_F(AppDelegateTest, WakeUnlockAndSessionChangesRestartOneSecondLater) {
    auto delegate = launchAndSettle();
    take();
    namespace n = platform::notification;
    desktop.workspaceCenter().post(n::kDidWake);
    desktop.workspaceCenter().post(n::kScreensDidWake);
    desktop.distributedCenter().post(n::kScreenIsUnlocked);
    advance(0.99);
    EXPECT_TRUE(take().empty());
    advance(0.01);
    Trace once = concat({stopAll(), monitoringPass(), {"registerHotKeys"}});
    EXPECT_EQ(take(), concat({once, once, once})) << "three restarts, same end state";
    EXPECT_TRUE(delegate->dragSnapper.isRunning());

    desktop.workspaceCenter().post(n::kSessionDidBecomeActive);
    desktop.accessibility().setTrusted(false);
    advance(1);
    EXPECT_EQ(take(), Trace{}) << "no restart without trust";
}

TEST_F(AppDelegateTest, DisplayChangeClosesThePickerAndRecoversAtOnce) {
    auto delegate = launchAndSettle();
    SnapPicker::shared().replace(nullptr);
    take();
    desktop.defaultCenter().post(platform::notification::kDidChangeScreenParameters);
    EXPECT_EQ(take(), concat({{"SnapPicker.dismiss"}, stopAll(), monitoringPass(), {"registerHotKeys"}}));
    EXPECT_FALSE(SnapPicker::shared().isOpen());

    desktop.workspaceCenter().post(platform::notification::kSessionDidResignActive);
    EXPECT_EQ(take(), Trace{"SnapPicker.dismiss"});
}

TEST_F(AppDelegateTest, ShortcutChangesRegisterTheHotKeysAgain) {
    auto delegate = launchAndSettle();
    take();
    desktop.defaultCenter().post("HalvorinShortcutsChanged");
    EXPECT_EQ(take(), Trace{"registerHotKeys"});
}

TEST_F(AppDelegateTest, DragSnapOpensThePickerForTheComplementWhenAllowed) {
    auto delegate = launchAndSettle();
    auto screen = desktop.screens().screens().front();
    take();
    delegate->dragSnapper.onSnap(nullptr, WindowAction::leftHalf, screen);
    EXPECT_EQ(take(), Trace{"SnapPicker.show rightHalf"});
    delegate->dragSnapper.onSnap(nullptr, WindowAction::topLeft, screen);
    EXPECT_TRUE(take().empty()) << "a quarter has no complement";
    set("pickerAfterDrag", false);
    delegate->dragSnapper.onSnap(nullptr, WindowAction::firstThird, screen);
    EXPECT_TRUE(take().empty());
    delegate->doubleTap.onDoubleTap();
    EXPECT_EQ(take(), Trace{"switchFocusedSide"});
}

TEST_F(AppDelegateTest, CallbacksDoNothingOnceTheDelegateIsGone) {
    auto delegate = launchAndSettle();
    auto onDoubleTap = delegate->doubleTap.onDoubleTap;
    delegate.reset();
    take();
    onDoubleTap();
    desktop.workspaceCenter().post(platform::notification::kDidWake);
    advance(2);
    EXPECT_EQ(take(), Trace{});
}

} // namespace
} // namespace halvorin
