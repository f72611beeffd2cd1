// Start-up in its order, the trust wait and the recovery after system
// changes.
#include "app/AppDelegate.h"
#include "engine/HotKeyCenter.h"
#include "engine/SnapGroups.h"
#include "picker/AppIndex.h"
#include "picker/SnapPicker.h"
#include "picker/UsageTracker.h"
#include "settings/PanelWindows.h"
#include "support/EngineFixture.h"
#include "support/PickerProbe.h"
#include "support/TracedWelcomeWindows.h"

#include <algorithm>

namespace halvorin {
namespace {

using Trace = std::vector<std::string>;

// Runs a real AppDelegate on the simulated desktop and compares an ordered trace of monitor
// changes and welcome-window showings with the expected one. The input hook adds to the trace and
// take() reads and empties it, so each check covers only what happened since the last one. Hot
// keys are not traced but counted, as attempts and as live registrations. Most tests start from
// launchAndSettle(), so the welcome window's entry is out of the way before they act.
class AppDelegateTest : public test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // The factory has to be in place before any launch, because a window comes from whichever
        // factory is current when it is made.
        SettingsWindows::install(std::make_shared<test::TracedWelcomeWindows>());
        test::shellTrace().clear();
        addStandardScreen();
        // The drag snapper, linked resize and the side switchers are real:
        // the trace shows when they take and give back their monitors (each
        // known by its mask; the drag snapper and linked resize both watch
        // left-button drags), in order.
        // Control+Command drag holds a pointer tap instead, checked on itself.
        desktop.input().onMonitorChange = [](platform::EventMask mask, bool added) {
            // A mask that matches none of these leaves no entry, so the trace is shorter than the
            // monitor count: a full pass traces 5 entries while 10 monitors are held.
            const char* name = mask == DragSnapper::kEventMask        ? "LeftDrag"
                               : mask == DoubleTapControl::kResetMask ? "DoubleTapControl"
                               : mask == SwitchButton::kEventMask     ? "SwitchButton"
                               : mask == DividerHandle::kEventMask    ? "DividerHandle"
                                                                      : nullptr;
            if (name) test::shellTrace().push_back(std::string(name) + (added ? ".monitorTaken" : ".monitorReleased"));
        };
    }
    void TearDown() override {
        EngineFixture::TearDown();
        // The installed factory is shared by the whole process and would carry over into the next
        // test. It goes last, after the fixture has taken down what may still use it.
        SettingsWindows::install(nullptr);
    }
    // The caller must hold on to the pointer: once the delegate is gone its callbacks do nothing,
    // and a test would pass or fail for the wrong reason.
    std::shared_ptr<AppDelegate> launch() {
        auto delegate = std::make_shared<AppDelegate>();
        delegate->applicationDidFinishLaunching();
        return delegate;
    }
    // Launched, with the welcome window's delayed showing behind it.
    std::shared_ptr<AppDelegate> launchAndSettle() {
        auto delegate = launch();
        // Half a second is past the welcome window's 0.4 s, but short of the tiling offer at 1 s
        // and of the first trust tick at 1.5 s.
        advance(0.5);
        test::shellTrace().clear();
        return delegate;
    }
    static Trace take() {
        Trace t = test::shellTrace();
        test::shellTrace().clear();
        return t;
    }
    // The two equal entries at the front are the drag snapper and linked resize, one each, as they
    // share a mask. Traces are compared whole, so a changed start order fails the tests.
    static const Trace& monitoringPass() {
        // The usage tracker, the launch rules and the application index are
        // real: their starts are checked on themselves.
        static const Trace pass = {"LeftDrag.monitorTaken", "LeftDrag.monitorTaken", "DoubleTapControl.monitorTaken",
                                   "SwitchButton.monitorTaken", "DividerHandle.monitorTaken"};
        return pass;
    }
    // A pass while the components run: they keep the monitors they hold.
    static Trace passWhileRunning() { return {}; }
    static const Trace& stopAll() {
        // Components stop in the order they start, not in reverse.
        static const Trace stops = {"LeftDrag.monitorReleased", "LeftDrag.monitorReleased",
                                    "DoubleTapControl.monitorReleased", "SwitchButton.monitorReleased",
                                    "DividerHandle.monitorReleased"};
        return stops;
    }
    // A stop while nothing runs gives nothing back.
    static Trace stopNotRunning() { return {}; }
    // Every registration attempt the desktop has seen; a pass makes 29.
    int hotKeyAttempts() { return desktop.hotKeys().attemptCount(); }
    // Stays at 29 when a pass replaces the last one, while the attempts grow by 29. The two
    // together tell a clean repeat from grabs that pile up or get lost.
    std::size_t liveHotKeys() { return desktop.hotKeys().registrations().size(); }
    static constexpr int kHotKeysPerPass = 29;

    static Trace concat(std::initializer_list<Trace> parts) {
        Trace out;
        for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    }
};

TEST_F(AppDelegateTest, FirstLaunchShowsTheWelcomeWindowWhateverTheTrust) {
    for (bool trusted : {true, false}) {
        desktop.accessibility().setTrusted(trusted);
        test::shellTrace().clear();
        auto delegate = launch();
        Trace expected;
        // Without trust the expected trace stays empty: no monitor may be taken.
        if (trusted) expected = monitoringPass();
        EXPECT_EQ(take(), expected) << "trusted " << trusted;
        EXPECT_TRUE(platform::defaults().object("lastCrashReportSeen")) << "the crash check ran at launch";
        EXPECT_EQ(liveHotKeys(), 29u) << "hot keys registered whatever the trust";
        // The window is due at 0.4 s, so 0.39 s must show nothing and the next 0.01 s must show
        // it.
        advance(0.39);
        EXPECT_TRUE(take().empty());
        advance(0.01);
        EXPECT_EQ(take(), Trace{"welcome shown"});
        // Brings the clock to 2.4 s, well past the 1 s at which a welcomed launch makes its offer.
        advance(2);
        EXPECT_TRUE(take().empty()) << "no tiling offer at the first launch";
        // Shared instances outlive the round's delegate; without this the untrusted round would
        // start with the state of the trusted one.
        resetSharedInstances();
    }
}

TEST_F(AppDelegateTest, WelcomedAndTrustedMakesTheOfferAfterOneSecond) {
    set("welcomed", true);
    desktop.windowCapture().setAvailable(true);
    auto delegate = launch();
    // Staged after the launch and still leading to an offer: the tiling state is read when the
    // delay ends, not when it begins.
    desktop.systemTiling().stage(true, std::nullopt);
    EXPECT_EQ(take(), monitoringPass()) << "monitoring starts during launch, before the offer";
    EXPECT_TRUE(AppIndex::shared().building) << "and the installed applications are being listed";
    EXPECT_EQ(liveHotKeys(), 29u);
    EXPECT_EQ(hotKeyAttempts(), kHotKeysPerPass) << "one registration pass at launch";
    advance(0.99);
    EXPECT_TRUE(take().empty());
    EXPECT_TRUE(desktop.alerts().shown().empty());
    EXPECT_EQ(desktop.windowCapture().prepareCount(), 0);
    advance(0.01);
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(desktop.windowCapture().prepareCount(), 1) << "the capture warm-up";
    ASSERT_EQ(desktop.alerts().shown().size(), 1u) << "the tiling offer";
    EXPECT_EQ(desktop.alerts().shown().front().message, "Turn off Simulated window tiling?");
    EXPECT_EQ(desktop.accessibility().promptCount(), 0);
    // Trust was there at launch, so there is nothing to poll for.
    EXPECT_FALSE(delegate->trustTimer());
}

TEST_F(AppDelegateTest, LaunchRulesApplyOnceMonitoringHasStarted) {
    set("animate", false);
    set("appRules", platform::DefaultsValue{{"org.example.term", "rightHalf"}});
    desktop.accessibility().setTrusted(false);
    auto delegate = launchAndSettle();
    // The window is added before the launch is announced, because the trusted case below checks
    // its frame without letting any time pass.
    auto launchTerm = [&](std::int32_t pid) -> sim::Window& {
        addApp(pid, "Term");
        auto& window = desktop.addWindow(pid, Rect(100, 100, 400, 300));
        desktop.workspaceCenter().post(platform::notification::kDidLaunchApplication, {{"pid", std::to_string(pid)}});
        return window;
    };
    auto& untrusted = launchTerm(201);
    advance(0.5);
    EXPECT_EQ(untrusted.frame, Rect(100, 100, 400, 300)) << "no rules before monitoring starts";
    desktop.accessibility().setTrusted(true);
    // Trust arrives 1 s after the launch, and the tick at 1.5 s finds it, within this wait.
    advance(1.5);
    auto& trusted = launchTerm(202);
    // The usable area is 1440 wide and starts at y 25, so its right half begins at x 720 and is
    // 720 by 875.
    EXPECT_EQ(trusted.frame, Rect(720, 25, 720, 875));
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
    // On the simulated desktop quitting only raises a count, so the test can go on and read it.
    menu.back().action();
    EXPECT_EQ(desktop.terminationCount(), 1);
}

// The program's end: nothing of ours may stay running, grabbed or shown
// once the delegate has been told, whether trust came or not.
TEST_F(AppDelegateTest, TerminationStopsTheComponentsAndGivesEverythingBack) {
    for (bool trusted : {true, false}) {
        desktop.accessibility().setTrusted(trusted);
        auto delegate = launchAndSettle();
        ASSERT_EQ(liveHotKeys(), 29u);
        // The poll exists only when the launch found no trust, so the untrusted round is the one
        // that proves termination cancels a live timer.
        ASSERT_EQ(delegate->trustTimer().has_value(), !trusted);

        delegate->applicationWillTerminate();
        EXPECT_EQ(take(), trusted ? stopAll() : stopNotRunning()) << "trusted " << trusted;
        EXPECT_EQ(liveHotKeys(), 0u) << "every hot-key grab given back";
        EXPECT_FALSE(delegate->trustTimer());
        // The second round adds an item of its own, so the newest one is checked.
        EXPECT_FALSE(desktop.statusItems().back()->alive) << "the tray icon goes";

        // Trust arriving afterwards starts nothing again.
        desktop.accessibility().setTrusted(true);
        // Long enough for three ticks of the 1.5 s poll, so a timer left behind would find the
        // trust and fill the trace.
        advance(5);
        EXPECT_TRUE(take().empty()) << "trusted " << trusted;
        resetSharedInstances();
    }
}

TEST_F(AppDelegateTest, WithoutATrayTheMenuStillAttaches) {
    desktop.setTrayAvailable(false);
    auto delegate = launch();
    const auto& item = *desktop.statusItems().front();
    // No glyph is set without a tray, but the builder is, so the menu does not depend on the icon
    // being shown.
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
    EXPECT_EQ(take(), Trace{"welcome shown"}) << "welcomed but untrusted: the tour again";
    // Ends at 4.9 s, after the ticks at 1.5, 3 and 4.5 s. The next one, at 6 s, falls inside the
    // 1.5 s advanced once trust is given.
    advance(1.5 * 3);
    EXPECT_TRUE(take().empty()) << "three ticks without trust do nothing";
    desktop.accessibility().setTrusted(true);
    advance(1.5);
    EXPECT_EQ(take(), monitoringPass());
    // Ten more poll periods, in which a poll still running would have had every chance to show
    // itself.
    advance(15);
    EXPECT_TRUE(take().empty()) << "the poll has stopped";
    EXPECT_EQ(desktop.accessibility().promptCount(), 1) << "no further prompt";
}

TEST_F(AppDelegateTest, MonitoringFollowsTheSwitches) {
    auto delegate = launchAndSettle();
    take();
    EXPECT_TRUE(delegate->modifierDrag.isRunning());
    EXPECT_TRUE(desktop.pointerTap().hasTap());
    set("linkedResize", false);
    set("modifierDrag", false);
    set("snapGroups", false);
    // Calling it again while everything runs applies the switches: what was turned off stops and
    // the rest keeps its monitors. Only linked resize leaves a trace entry; the snap groups and
    // the pointer tap are checked by their state.
    delegate->startInputMonitoring();
    EXPECT_EQ(take(), concat({{"LeftDrag.monitorReleased"}, passWhileRunning()}));
    EXPECT_FALSE(SnapGroups::shared().isRunning());
    EXPECT_FALSE(delegate->linkedResize.isRunning());
    EXPECT_FALSE(delegate->modifierDrag.isRunning());
    EXPECT_FALSE(desktop.pointerTap().hasTap()) << "the pointer tap is given back";
    EXPECT_TRUE(delegate->dragSnapper.isRunning());
    EXPECT_TRUE(UsageTracker::shared().isStarted());
}

TEST_F(AppDelegateTest, SettingsChangesRestartMonitoringOnlyWhenTrusted) {
    auto delegate = launchAndSettle();
    take();
    // Trust is looked up at each call of the callback, so taking it away after the launch is
    // enough to block the pass.
    desktop.accessibility().setTrusted(false);
    PanelWindows::shared().onPrefsChanged();
    EXPECT_TRUE(take().empty());
    desktop.accessibility().setTrusted(true);
    PanelWindows::shared().onPrefsChanged();
    // A pass that changes nothing leaves the same empty trace as one that was blocked. Turning
    // dragSnap off below shows that the pass really runs.
    EXPECT_EQ(take(), passWhileRunning());
    // The drag snapper's and linked resize's monitors, the snap groups'
    // click monitor, the double tap's three, the switch pill's two and the
    // divider handle's two.
    EXPECT_EQ(desktop.input().monitorCount(), 10u);
    set("dragSnap", false);
    PanelWindows::shared().onPrefsChanged();
    Trace off = take();
    ASSERT_FALSE(off.empty());
    EXPECT_EQ(off.front(), "LeftDrag.monitorReleased") << "switched off: the monitor is given back";
    // The trace entry could also be linked resize's, which has the same mask; this check and the
    // count going from 10 to 9 show whose monitor went.
    EXPECT_FALSE(delegate->dragSnapper.isRunning());
    EXPECT_EQ(desktop.input().monitorCount(), 9u);
}

TEST_F(AppDelegateTest, WakeUnlockAndSessionChangesRestartOneSecondLater) {
    auto delegate = launchAndSettle();
    take();
    const int attempts = hotKeyAttempts();
    namespace n = platform::notification;
    // Each of the three events schedules a restart of its own and they are not merged, so three
    // full passes come due together after one second.
    desktop.workspaceCenter().post(n::kDidWake);
    desktop.workspaceCenter().post(n::kScreensDidWake);
    desktop.distributedCenter().post(n::kScreenIsUnlocked);
    advance(0.99);
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(hotKeyAttempts(), attempts);
    advance(0.01);
    Trace once = concat({stopAll(), monitoringPass()});
    EXPECT_EQ(take(), concat({once, once, once})) << "three restarts, same end state";
    // Three passes of 29 make 87 new attempts, while the live count below stays at 29.
    EXPECT_EQ(hotKeyAttempts(), attempts + 3 * kHotKeysPerPass) << "each restart registers the hot keys again";
    EXPECT_EQ(liveHotKeys(), 29u);
    EXPECT_TRUE(HotKeyCenter::shared().failures().empty()) << "a pass gives back what the last one held";
    EXPECT_TRUE(delegate->dragSnapper.isRunning());
    EXPECT_EQ(desktop.input().monitorCount(), 10u) << "the snap groups keep running and keep theirs";

    desktop.workspaceCenter().post(n::kSessionDidBecomeActive);
    // Trust goes after the event but before the delay is over, so this pins that it is checked
    // when the restart is due, not when it is scheduled.
    desktop.accessibility().setTrusted(false);
    advance(1);
    EXPECT_EQ(take(), Trace{}) << "no restart without trust";
    EXPECT_EQ(hotKeyAttempts(), attempts + 3 * kHotKeysPerPass);
}

TEST_F(AppDelegateTest, DisplayChangeClosesThePickerAndRecoversAtOnce) {
    auto delegate = launchAndSettle();
    addApp(20, "Notes");
    desktop.addWindow(20, Rect(100, 100, 400, 300));
    auto openOne = [] { SnapPicker::shared().showArea(Rect(720, 25, 720, 875), "Some picker", {}, nullptr); };
    openOne();
    ASSERT_TRUE(test::openPicker());
    // Taken while the picker is open, so that the same panel can be checked after it closes.
    platform::Panel* panel = SnapPicker::shared().panel();
    take();
    const int attempts = hotKeyAttempts();
    desktop.defaultCenter().post(platform::notification::kDidChangeScreenParameters);
    EXPECT_EQ(test::openPicker(), std::nullopt);
    EXPECT_FALSE(panel->isVisible()) << "gone at once, without a fade";
    // No time was advanced since the post: unlike a wake, a display change restarts without the
    // one-second delay.
    EXPECT_EQ(take(), concat({stopAll(), monitoringPass()}));
    EXPECT_EQ(hotKeyAttempts(), attempts + kHotKeysPerPass) << "and the hot keys are registered again";
    EXPECT_EQ(liveHotKeys(), 29u);

    openOne();
    take();
    // Leaving the session only closes the picker; nothing is stopped or started, as the empty
    // trace shows.
    desktop.workspaceCenter().post(platform::notification::kSessionDidResignActive);
    EXPECT_EQ(test::openPicker(), std::nullopt);
    EXPECT_EQ(take(), Trace{});
}

TEST_F(AppDelegateTest, ShortcutChangesRegisterTheHotKeysAgain) {
    auto delegate = launchAndSettle();
    take();
    const int attempts = hotKeyAttempts();
    // The name is spelled out, so a renamed notification fails here. Only the hot keys react to
    // it, and no monitor changes hands.
    desktop.defaultCenter().post("HalvorinShortcutsChanged");
    EXPECT_EQ(hotKeyAttempts(), attempts + kHotKeysPerPass);
    EXPECT_EQ(liveHotKeys(), 29u);
    EXPECT_TRUE(take().empty());
}

TEST_F(AppDelegateTest, DragSnapOpensThePickerForTheComplementWhenAllowed) {
    auto delegate = launchAndSettle();
    auto screen = desktop.screens().screens().front();
    take();
    addApp(20, "Notes");
    desktop.addWindow(20, Rect(100, 100, 400, 300));
    // Calls the snap callback directly, without a drag, so only the delegate's choice of what to
    // open is tested.
    delegate->dragSnapper.onSnap(nullptr, WindowAction::leftHalf, screen);
    EXPECT_EQ(test::openPicker(), "fill rightHalf");
    // Closed by hand, so that the empty result after the next snap cannot be confused with this
    // picker.
    SnapPicker::shared().dismiss(false);
    delegate->dragSnapper.onSnap(nullptr, WindowAction::topLeft, screen);
    EXPECT_EQ(test::openPicker(), std::nullopt) << "a quarter has no complement";
    // Spans x 0 to 720, exactly the area a snap to the right half leaves over.
    desktop.addWindow(20, Rect(0, 25, 720, 875));
    delegate->dragSnapper.onSnap(nullptr, WindowAction::rightHalf, screen);
    EXPECT_EQ(test::openPicker(), std::nullopt) << "another window already fills the left half";
    set("pickerAfterDrag", false);
    // The same snap opens a picker a few lines below with the switch on, so the switch alone
    // decides here.
    delegate->dragSnapper.onSnap(nullptr, WindowAction::firstThird, screen);
    EXPECT_EQ(test::openPicker(), std::nullopt);
    set("pickerAfterDrag", true);
    delegate->dragSnapper.onSnap(nullptr, WindowAction::firstThird, screen);
    // The last two thirds start at x 480, so the window on the left half covers only 480 to 720 of
    // them and the area still counts as unfilled.
    ASSERT_EQ(test::openPicker(), "fill lastTwoThirds");
    // The double tap switches sides: first it closes the picker the snap
    // opened, then, with no focused window, it beeps.
    delegate->doubleTap.onDoubleTap();
    EXPECT_EQ(test::openPicker(), std::nullopt);
    delegate->doubleTap.onDoubleTap();
    EXPECT_EQ(desktop.workspace().beepCount(), 1);
}

TEST_F(AppDelegateTest, SettingsEditedByHandReachTheRunningProgram) {
    auto delegate = launchAndSettle();
    take();
    const int attempts = hotKeyAttempts();
    // A value the program wrote itself is not an outside change.
    set("gap", 4);
    // Five times the wait used for the edits below, so a change wrongly taken for an outside one
    // would have been noticed by now.
    advance(1);
    EXPECT_TRUE(take().empty());

    // A switch turned off in the file: the pass runs as after the settings
    // window, and the drag snapper gives its monitor back.
    desktop.editSettingsByHand([](platform::DefaultsValue& file) { file["dragSnap"] = false; });
    advance(0.2);
    Trace off = take();
    ASSERT_FALSE(off.empty());
    EXPECT_EQ(off.front(), "LeftDrag.monitorReleased");
    EXPECT_FALSE(delegate->dragSnapper.isRunning());
    // Switches and shortcuts are told apart: this edit runs the monitoring pass but registers no
    // hot key again.
    EXPECT_EQ(hotKeyAttempts(), attempts) << "no shortcut changed";

    // A shortcut changed in the file: the hot keys are registered again.
    desktop.editSettingsByHand([](platform::DefaultsValue& file) {
        // The entry replaces the keys of one action and adds none, so the pass it causes still
        // makes 29 attempts.
        file["customShortcuts"] = {{"leftHalf", {0, 0x1800, "a"}}};
    });
    advance(0.2);
    EXPECT_EQ(hotKeyAttempts(), attempts + kHotKeysPerPass);
    EXPECT_TRUE(take().empty()) << "no switch changed";

    // Other keys change nothing that runs, and the gap is read where used.
    desktop.editSettingsByHand([](platform::DefaultsValue& file) { file["gap"] = 12; });
    advance(0.2);
    EXPECT_TRUE(take().empty());
    // The new value can be read at once, although no pass ran for it.
    EXPECT_EQ(desktop.defaults().doubleForKey("gap"), 12);
    EXPECT_EQ(hotKeyAttempts(), attempts + kHotKeysPerPass);
}

TEST_F(AppDelegateTest, CallbacksDoNothingOnceTheDelegateIsGone) {
    auto delegate = launchAndSettle();
    // Copied out because the member goes with the delegate; the copy stands for a callback that is
    // still held elsewhere.
    auto onDoubleTap = delegate->doubleTap.onDoubleTap;
    delegate.reset();
    // Emptied after the reset, so that whatever the delegate gives back as it goes is not counted
    // against the callbacks.
    take();
    const int attempts = hotKeyAttempts();
    onDoubleTap();
    desktop.workspaceCenter().post(platform::notification::kDidWake);
    desktop.defaultCenter().post("HalvorinShortcutsChanged");
    // Twice the one-second restart delay, so a restart scheduled by the wake would have run.
    advance(2);
    EXPECT_EQ(take(), Trace{});
    // A live delegate beeps on a double tap when no window has the focus, so zero beeps show that
    // the copied callback did nothing.
    EXPECT_EQ(desktop.workspace().beepCount(), 0);
    EXPECT_EQ(hotKeyAttempts(), attempts);
}

} // namespace
} // namespace halvorin
