// Global hot keys: the registrations a pass makes, refusals by name, fresh
// ids, key codes that cannot be registered, and what each hot key does.
#include "app/AppDelegate.h"
#include "app/LayoutStore.h"
#include "engine/HotKeyCenter.h"
#include "engine/SharedInstance.h"
#include "engine/ShortcutStore.h"
#include "engine/WindowManager.h"
#include "settings/PanelWindows.h"
#include "settings/ShortcutsTab.h"
#include "support/EngineFixture.h"
#include "support/PickerProbe.h"

#include <gmock/gmock.h>

#include <set>
#include <tuple>

namespace halvorin {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;
using Combo = std::tuple<std::uint32_t, std::uint32_t>; // key code, hot-key mask

// Launches the app delegate on a simulated desktop and checks which key combinations reach it,
// which are refused and what a press does. A pass replaces the earlier registrations and failures
// but keeps counting ids upward, and it runs at launch, on a direct call and when a shortcut is
// changed in the store. Combinations held elsewhere stand for other programs' keys and are
// refused. Results are read from the desktop's registrations, window frames, notifications, beeps
// and trust prompts. Tests that need other starting conditions set them before the launch, since
// the first pass happens there.
constexpr std::uint32_t kCtrlOpt = 0x1800;
// Adds 0x100 for Command to the mask above. Control alone is 0x1000, which leaves 0x800 for
// Option.
constexpr std::uint32_t kCtrlOptCmd = 0x1900;

// Starts each test with one screen and one frontmost app whose single window the commands act on.
// Animation is off, so a frame can be compared right after a press without advancing the clock.
class HotKeysTest : public test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        addStandardScreen();
        addApp(10, "Editor");
        window = &desktop.addWindow(10, Rect(100, 100, 500, 400));
        desktop.workspace().setFrontmost(10);
        set("animate", false);
    }
    // The caller keeps the returned pointer for as long as the test needs the delegate, even where
    // the variable is not used again.
    std::shared_ptr<AppDelegate> launch() {
        auto delegate = std::make_shared<AppDelegate>();
        delegate->applicationDidFinishLaunching();
        return delegate;
    }
    sim::SimHotKeys& keys() { return desktop.hotKeys(); }
    // A set, so the order of registration does not matter. It would also hide a combination
    // registered twice, which is why tests compare the number of registrations as well.
    std::set<Combo> combos() {
        std::set<Combo> out;
        for (const auto& r : keys().registrations()) out.insert({r.keyCode, r.modifiers});
        return out;
    }
    // Kept as a list, so that an id given twice would still show in the counts.
    std::vector<std::uint32_t> ids() {
        std::vector<std::uint32_t> out;
        for (const auto& r : keys().registrations()) out.push_back(r.id);
        return out;
    }
    int beeps() { return desktop.workspace().beepCount(); }

    sim::Window* window = nullptr;
};

TEST_F(HotKeysTest, FreshDefaultsRegisterTwentyNineHotKeys) {
    auto delegate = launch();
    const std::set<Combo> expected = {// The eighteen actions; almostMaximize has none.
                                      {123, kCtrlOpt},
                                      {124, kCtrlOpt},
                                      {126, kCtrlOpt},
                                      {125, kCtrlOpt},
                                      {32, kCtrlOpt},
                                      {34, kCtrlOpt},
                                      {38, kCtrlOpt},
                                      {40, kCtrlOpt},
                                      {2, kCtrlOpt},
                                      {3, kCtrlOpt},
                                      {5, kCtrlOpt},
                                      {14, kCtrlOpt},
                                      {17, kCtrlOpt},
                                      {36, kCtrlOpt},
                                      {8, kCtrlOpt},
                                      {51, kCtrlOpt},
                                      {124, kCtrlOptCmd},
                                      {123, kCtrlOptCmd},
                                      // The nine layout keys, Control+Option+Command+1…9.
                                      {18, kCtrlOptCmd},
                                      {19, kCtrlOptCmd},
                                      {20, kCtrlOptCmd},
                                      {21, kCtrlOptCmd},
                                      {23, kCtrlOptCmd},
                                      {22, kCtrlOptCmd},
                                      {26, kCtrlOptCmd},
                                      {28, kCtrlOptCmd},
                                      {25, kCtrlOptCmd},
                                      // The picker and undo.
                                      {49, kCtrlOpt},
                                      {6, kCtrlOpt}};
    // Eighteen actions, nine layouts, the picker and undo make 29. The count rules out duplicates
    // that the set comparison below cannot see.
    EXPECT_EQ(keys().registrations().size(), 29u);
    EXPECT_EQ(combos(), expected);
    EXPECT_TRUE(HotKeyCenter::shared().failures().empty());
    EXPECT_EQ(HotKeyCenter::shared().registeredCount(), 29u);
}

// Three of the 29 combinations are taken before launch, one from each group: actions, layouts and
// the picker. That leaves 26 registered. Failures carry the shortcut's display name, not its key
// in the store.
TEST_F(HotKeysTest, RefusedCombinationsAreCountedByNameAndTheRestRegister) {
    keys().holdElsewhere(123, kCtrlOpt);   // leftHalf
    keys().holdElsewhere(20, kCtrlOptCmd); // Layout 3
    keys().holdElsewhere(49, kCtrlOpt);    // the picker
    auto delegate = launch();
    EXPECT_THAT(HotKeyCenter::shared().failures(), UnorderedElementsAre("Left Half", "Layout 3", "Window Picker"));
    EXPECT_EQ(keys().registrations().size(), 26u);
    EXPECT_TRUE(keys().registration(124, kCtrlOpt)) << "the others are registered";
    // All 29 attempts took an id, the three refused ones included, so the next is 30 and not 27.
    EXPECT_EQ(HotKeyCenter::shared().nextID(), 30u) << "a refused registration uses up its id";

    // The next pass describes only itself.
    keys().releaseElsewhere(123, kCtrlOpt);
    delegate->registerHotKeys();
    // Left Half is gone from the list because a pass starts its failures afresh. Two are still
    // refused, so 27 of 29 are registered.
    EXPECT_THAT(HotKeyCenter::shared().failures(), UnorderedElementsAre("Layout 3", "Window Picker"));
    EXPECT_EQ(keys().registrations().size(), 27u);
}

TEST_F(HotKeysTest, RefusedCombinationsAreReportedOnceOnStandardErrorAndAsANotification) {
    keys().holdElsewhere(123, kCtrlOpt);   // leftHalf
    keys().holdElsewhere(20, kCtrlOptCmd); // Layout 3
    // Capturing starts before the launch because the first pass already prints.
    testing::internal::CaptureStderr();
    auto delegate = launch();
    // A wake registers everything again: the same refusals are not news.
    delegate->registerHotKeys();
    delegate->registerHotKeys();
    const std::string printed = testing::internal::GetCapturedStderr();
    // A reference to the live list, so the later checks see notifications added by later passes.
    const auto& shown = desktop.desktopNotifications().shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].summary, "Shortcuts in use by another app: 2");
    EXPECT_THAT(shown[0].body, ::testing::StartsWith("Left Half (Ctrl+Alt+Left), Layout 3 (Ctrl+Alt+Super+3)."));
    EXPECT_TRUE(shown[0].alreadyOnStandardError) << "no second line where no notification server answers";
    // Comparing the whole captured text, not searching in it, shows that the two repeated passes
    // printed nothing.
    EXPECT_EQ(printed, "halvorin: " + shown[0].summary + ": " + shown[0].body + "\n") << "one line, once";

    // A combination refused for the first time is reported, alone.
    keys().holdElsewhere(49, kCtrlOpt); // the picker
    delegate->registerHotKeys();
    // This pass has three refusals, but only the picker's is new, so the notification counts one.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].summary, "Shortcuts in use by another app: 1");
    EXPECT_THAT(shown[1].body, ::testing::StartsWith("Window Picker (Ctrl+Alt+Space)."));

    // Nothing refused, nothing said.
    keys().releaseElsewhere(123, kCtrlOpt);
    keys().releaseElsewhere(20, kCtrlOptCmd);
    keys().releaseElsewhere(49, kCtrlOpt);
    delegate->registerHotKeys();
    EXPECT_EQ(shown.size(), 2u);
}

// A combination given to two of our shortcuts works for the first only: the
// second is named with the shortcut that holds it, in the notification and
// in its row of the Shortcuts tab, and counted in the menu like any refusal.
TEST_F(HotKeysTest, AShortcutOfOursThatAnotherOfOursHoldsIsNamedWithItsHolder) {
    keys().holdElsewhere(2, kCtrlOpt); // firstThird
    auto delegate = launch();
    // The launch has already told of firstThird. Clearing leaves only what the changed shortcut
    // brings about.
    desktop.desktopNotifications().clear();
    // Gives topHalf the keys leftHalf has by default. Setting a shortcut runs a new pass by
    // itself, in which leftHalf gets the keys first.
    ShortcutStore::set(Shortcut{123, modifier::kControl | modifier::kOption, "\uF702"}, "topHalf");

    const auto& center = HotKeyCenter::shared();
    ASSERT_EQ(center.failed().size(), 2u);
    const HotKeyFailure* top = center.failureOf("topHalf");
    ASSERT_TRUE(top);
    EXPECT_EQ(top->name, "Top Half");
    EXPECT_EQ(top->keys, "Ctrl+Alt+Left");
    EXPECT_EQ(top->heldBy, "Left Half");
    EXPECT_EQ(center.failureOf("firstThird")->heldBy, "") << "held by another program";
    // The launch asks for all 29. The second pass asks for 28, because topHalf is refused before
    // the desktop is reached: 57 in all. The try for firstThird still counts, since only the
    // desktop can know that another program has it.
    EXPECT_EQ(keys().attemptCount(), 2 * 29 - 1) << "the desktop is not asked for a combination we hold";

    const auto& shown = desktop.desktopNotifications().shown();
    ASSERT_EQ(shown.size(), 1u) << "the other program's key was told of at launch";
    EXPECT_EQ(shown[0].summary, "Shortcuts used twice in Halvorin: 1");
    EXPECT_THAT(shown[0].body, ::testing::StartsWith("Top Half (Ctrl+Alt+Left), already Halvorin's shortcut for Left "
                                                     "Half. Only the first of them works"));
    // Its action opens the tab where the keys are changed.
    EXPECT_EQ(desktop.desktopNotifications().actionLabel(0), "Open Shortcuts");
    ASSERT_TRUE(desktop.desktopNotifications().pressAction(0));
    ASSERT_TRUE(PanelWindows::shared().settingsWindow());
    EXPECT_TRUE(PanelWindows::shared().settingsWindow()->isShown());
    EXPECT_EQ(SettingsView::kTabs.at(PanelWindows::shared().settingsView()->requestedTab).label, "Shortcuts");

    const std::vector<ShortcutRow>& rows = ShortcutsTab::rows();
    // Finds a row by its store name and returns a copy. The name must be one of the tab's rows.
    auto row = [&](std::string_view name) {
        return *std::find_if(rows.begin(), rows.end(), [&](const ShortcutRow& r) { return r.name == name; });
    };
    EXPECT_EQ(ShortcutsTab::conflict(row("topHalf")), "Already Halvorin's shortcut for Left Half");
    EXPECT_EQ(ShortcutsTab::conflict(row("firstThird")), "In use by another program");
    EXPECT_EQ(ShortcutsTab::conflict(row("leftHalf")), "") << "its keys work";

    std::vector<platform::MenuItem> menu = desktop.statusItems().front()->open();
    auto failed = std::find_if(menu.begin(), menu.end(), [](const platform::MenuItem& item) {
        return item.title.starts_with("Shortcuts in use by another app: ");
    });
    ASSERT_NE(failed, menu.end());
    // The menu does not tell the two kinds apart: topHalf, held by our own leftHalf, and
    // firstThird, held elsewhere, add up to 2.
    EXPECT_EQ(failed->title, "Shortcuts in use by another app: 2");

    // The key does what it did before.
    ASSERT_TRUE(keys().press(123, kCtrlOpt));
    // The left half of the screen. Had topHalf taken the key, the window would be as wide as the
    // screen.
    EXPECT_EQ(window->frame, Rect(0, 25, 720, 875));
}

// Keys another program holds at every start are told of once, not at each
// start; freed and taken again, they are news again.
TEST_F(HotKeysTest, HeldKeysAreToldOfOnceAcrossStarts) {
    keys().holdElsewhere(123, kCtrlOpt);
    // The whole first run: launched, told of the key, and ended within one statement.
    launch()->applicationWillTerminate();
    ASSERT_EQ(desktop.desktopNotifications().shown().size(), 1u);
    // Stands in for a new process. What was already told has to survive outside the shared
    // instances, or the second launch would notify again.
    resetSharedInstances();
    auto again = launch();
    EXPECT_EQ(desktop.desktopNotifications().shown().size(), 1u) << "the same keys at the next start";

    keys().releaseElsewhere(123, kCtrlOpt);
    // This pass, in which the key registers, is what makes the next refusal news. Releasing and
    // holding the key with no pass between them would go unnoticed.
    again->registerHotKeys();
    keys().holdElsewhere(123, kCtrlOpt);
    again->registerHotKeys();
    EXPECT_EQ(desktop.desktopNotifications().shown().size(), 2u);
}

TEST_F(HotKeysTest, EveryPassGivesFreshIds) {
    auto delegate = launch();
    std::vector<std::uint32_t> first = ids();
    delegate->registerHotKeys();
    std::vector<std::uint32_t> second = ids();
    ASSERT_EQ(first.size(), 29u);
    ASSERT_EQ(second.size(), 29u);
    std::set<std::uint32_t> all(first.begin(), first.end());
    all.insert(second.begin(), second.end());
    // The first pass has ids 1 to 29 and the second 30 to 58. One shared id would make the union
    // smaller than 58.
    EXPECT_EQ(all.size(), 58u) << "no id given twice";
    EXPECT_EQ(*all.begin(), 1u);
    EXPECT_EQ(*all.rbegin(), 58u);

    HotKeyCenter::shared().unregisterAll();
    EXPECT_TRUE(keys().registrations().empty());
    EXPECT_EQ(HotKeyCenter::shared().nextID(), 59u) << "unregistering does not reset the ids";
}

TEST_F(HotKeysTest, KeyCodesThatCannotNameAKeyAreRefused) {
    auto& center = HotKeyCenter::shared();
    int ran = 0;
    // Values that do not fit in 32 unsigned bits. Cut down to 32 bits, the first would become 0
    // and -1 would become 0xFFFFFFFF, both codes that can be registered.
    const std::int64_t codes[] = {std::int64_t{1} << 32, -1, std::numeric_limits<std::int64_t>::max(),
                                  std::numeric_limits<std::int64_t>::min()};
    for (std::int64_t code : codes)
        center.registerHotKey(Shortcut{code, modifier::kControl, "x"}, "Wide", [&] { ++ran; });
    EXPECT_EQ(center.failures().size(), 4u);
    EXPECT_EQ(keys().attemptCount(), 0) << "never handed to the desktop, so never truncated";
    // As with refusals by the desktop, each of the four used up an id.
    EXPECT_EQ(center.nextID(), 5u);

    center.registerHotKey(Shortcut{0xFFFFFFFF, modifier::kControl, "x"}, "Widest", [&] { ++ran; });
    EXPECT_TRUE(keys().registration(0xFFFFFFFF, 0x1000)) << "the largest 32-bit code is passed on";
    EXPECT_TRUE(keys().press(0xFFFFFFFF, 0x1000));
    EXPECT_EQ(ran, 1);

    // A stored override of that kind fails like any refused hot key.
    center.unregisterAll();
    // The low 32 bits are 123, the left arrow, which is leftHalf's default key. Truncation would
    // therefore look like a working shortcut, and only the missing registration shows the
    // difference.
    ShortcutStore::set(Shortcut{std::int64_t{1} << 32 | 123, modifier::kControl | modifier::kOption, "x"}, "leftHalf");
    auto delegate = launch();
    EXPECT_THAT(center.failures(), ElementsAre("Left Half"));
    EXPECT_FALSE(keys().registration(123, kCtrlOpt)) << "not truncated onto the left arrow";
    // Only leftHalf is missing. The failures of the direct calls above are not in the list either,
    // since the launch began a new pass.
    EXPECT_EQ(keys().registrations().size(), 28u);
}

// No pass is called for here: with a launched delegate, each set or reset brings one about before
// it returns, so the registrations can be checked on the next line.
TEST_F(HotKeysTest, ChangedShortcutsAreRegisteredAgainAtOnce) {
    auto delegate = launch();
    ShortcutStore::set(Shortcut{0, modifier::kControl | modifier::kOption, "a"}, "leftHalf");
    EXPECT_FALSE(keys().registration(123, kCtrlOpt));
    EXPECT_TRUE(keys().registration(0, kCtrlOpt));
    // An empty shortcut turns the command off instead of restoring its default, so the count drops
    // to 28.
    ShortcutStore::set(std::nullopt, "picker");
    EXPECT_FALSE(keys().registration(49, kCtrlOpt));
    EXPECT_EQ(keys().registrations().size(), 28u);
    // almostMaximize has no default keys, so giving it some adds a registration. A combination
    // without modifiers is accepted too.
    ShortcutStore::set(Shortcut{0, 0, "a"}, "almostMaximize");
    EXPECT_EQ(keys().registrations().size(), 29u);
    ShortcutStore::reset();
    // Still 29, but not the same ones: the reset takes almostMaximize's key away and brings the
    // picker's back.
    EXPECT_EQ(keys().registrations().size(), 29u);
    EXPECT_TRUE(keys().registration(123, kCtrlOpt));
    EXPECT_TRUE(keys().registration(49, kCtrlOpt));
    EXPECT_FALSE(keys().registration(0, 0));
}

TEST_F(HotKeysTest, PressesRunTheirCommands) {
    auto delegate = launch();
    ASSERT_TRUE(keys().press(123, kCtrlOpt));
    EXPECT_EQ(window->frame, Rect(0, 25, 720, 875)) << "Control+Option+Left: the left half";
    ASSERT_TRUE(keys().press(6, kCtrlOpt));
    EXPECT_EQ(window->frame, Rect(100, 100, 500, 400)) << "Control+Option+Z: undo";
    addApp(20, "Notes");
    desktop.addWindow(20, Rect(720, 25, 720, 875)); // the right half is taken; the hot key opens anyway
    // Brings the first window to the front again after the second app's was added, so that the
    // picker opens for the half beside it.
    desktop.raise(*window);
    ASSERT_TRUE(keys().press(49, kCtrlOpt));
    EXPECT_EQ(test::openPicker(), "fill rightHalf") << "Control+Option+Space: the picker for the other half";
    // One extra modifier bit on a registered combination is enough for no match, so masks are
    // compared exactly.
    EXPECT_FALSE(keys().press(123, kCtrlOptCmd | 0x200)) << "a combination nobody registered";
}

TEST_F(HotKeysTest, LayoutKeysRestoreByPositionAndBeepPastTheEnd) {
    // Layout n has the window at x = 10 n.
    for (int n = 1; n <= 5; ++n) {
        // Each save takes the window's current frame, so the five layouts can be told apart by x:
        // 10, 20, 30, 40 and 50. The order of saving decides which digit restores which.
        window->frame = Rect(10.0 * n, 100, 500, 400);
        LayoutStore::shared().saveCurrent("L" + std::to_string(n));
    }
    desktop.accessibility().setTrusted(false); // layout keys need no trust
    auto delegate = launch();
    // Key codes for the digits 1 to 9 in order. They do not rise evenly: 5 is 23 but 6 is 22, and
    // 9 is 25 after 28 for 8.
    const int digitKeys[] = {18, 19, 20, 21, 23, 22, 26, 28, 25};
    for (int code : digitKeys) ASSERT_TRUE(keys().press(code, kCtrlOptCmd)) << code;
    // Nine presses with five layouts. Keys 1 to 5 stay silent even without trust, so the beep
    // means only that no layout has that position.
    EXPECT_EQ(beeps(), 4) << "6 to 9 have no layout";
    EXPECT_EQ(desktop.accessibility().promptCount(), 1) << "only the launch's own prompt";

    desktop.accessibility().setTrusted(true);
    for (int n = 1; n <= 5; ++n) {
        ASSERT_TRUE(keys().press(digitKeys[n - 1], kCtrlOptCmd));
        // With trust back, the window really moves. Every step expects another x than the one
        // before, so a key that did nothing would be caught.
        EXPECT_EQ(window->frame, Rect(10.0 * n, 100, 500, 400)) << "layout key " << n;
    }
}

TEST_F(HotKeysTest, WithoutTrustUndoStillWorksAndActionsOnlyPrompt) {
    auto delegate = launch();
    // Moves the window while trust is still there, so that undo has a batch to take back later.
    ASSERT_TRUE(keys().press(124, kCtrlOpt));
    ASSERT_EQ(window->frame, Rect(720, 25, 720, 875));
    desktop.accessibility().setTrusted(false);
    // Prompts are counted from here, so earlier ones do not matter.
    const int prompts = desktop.accessibility().promptCount();
    ASSERT_TRUE(keys().press(123, kCtrlOpt));
    EXPECT_EQ(desktop.accessibility().promptCount(), prompts + 1);
    EXPECT_FALSE(test::openPicker()) << "not even the picker is touched";
    EXPECT_EQ(window->frame, Rect(720, 25, 720, 875));
    ASSERT_TRUE(keys().press(6, kCtrlOpt));
    EXPECT_EQ(desktop.accessibility().promptCount(), prompts + 1) << "undo asks for nothing";
    EXPECT_TRUE(WindowManager::shared().history().empty()) << "undo ran: the batch is used up";
}

TEST_F(HotKeysTest, WithoutTrustABurstOfCommandsShowsOneNotification) {
    auto delegate = launch();
    desktop.accessibility().setTrusted(false);
    const auto& shown = desktop.desktopNotifications().shown();
    // A key held down: repeats well inside the burst gap, for longer than the gap.
    for (int i = 0; i < 8; ++i) {
        // Alternates between two commands, so a burst is not counted per shortcut.
        ASSERT_TRUE(keys().press(i % 2 ? 123 : 124, kCtrlOpt));
        // Eight steps of 0.9 gaps last 7.2 gaps in all, while no two presses are a full gap apart.
        // One notification is therefore right only if the gap is measured from the latest command,
        // not from the first.
        advance(platform::TrustPrompt::kBurstGap * 0.9);
    }
    EXPECT_EQ(desktop.accessibility().promptCount(), 8) << "every command asks";
    ASSERT_EQ(shown.size(), 1u) << "one burst, one notification";
    EXPECT_EQ(shown[0].summary, "Halvorin cannot move windows");

    // After a pause the next command is a new burst.
    advance(platform::TrustPrompt::kBurstGap);
    ASSERT_TRUE(keys().press(126, kCtrlOpt));
    ASSERT_TRUE(keys().press(126, kCtrlOpt));
    // By now 1.9 gaps have passed since the last press of the burst. The first press notifies
    // again and the second, at the same moment, joins it.
    EXPECT_EQ(shown.size(), 2u);
}

TEST_F(HotKeysTest, StaleAndReentrantPressesAreSafe) {
    auto& center = HotKeyCenter::shared();
    int first = 0;
    int second = 0;
    // The handler uses its captures after dropping its own registration, so the centre has to keep
    // a running handler alive until it returns.
    center.registerHotKey(Shortcut{7, modifier::kControl, "x"}, "X", [&] {
        ++first;
        // A handler that replaces every registration while it runs.
        center.unregisterAll();
        center.registerHotKey(Shortcut{7, modifier::kControl, "x"}, "X again", [&] { ++second; });
    });
    // Copied now, because the registration is gone after the first press.
    const std::uint32_t staleId = keys().registrations().front().id;
    EXPECT_TRUE(keys().press(7, 0x1000));
    // The same keys now reach the replacement, so each handler has run once.
    EXPECT_TRUE(keys().press(7, 0x1000));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    // Delivers by id and not by key combination, as an event already on its way would arrive. The
    // id is no longer registered and must not reach the new handler, though that one has the same
    // keys.
    keys().deliver(staleId); // queued before its registration went away
    keys().deliver(9999);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);

    // A centre that goes away gives its registrations back; later presses do nothing.
    resetSharedInstances();
    // The reference to the centre is not used from here on, because the reset has let the shared
    // instance go.
    EXPECT_TRUE(keys().registrations().empty());
    // Ids count upward, so this is the replacement's id, which was valid until the reset.
    keys().deliver(staleId + 1);
    EXPECT_EQ(second, 1);
}

} // namespace
} // namespace halvorin
