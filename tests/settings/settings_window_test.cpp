// The settings window: made once and brought forward each time, its content
// kept while hidden, and the change path from a switch to the application.
#include "engine/Prefs.h"
#include "engine/SharedInstance.h"
#include "settings/PanelWindows.h"
#include "support/SimDesktopFixture.h"

namespace halvorin {
namespace {

// Checks the settings window as PanelWindows manages it. The first `showSettings` makes the window
// and its content, and later calls bring the same pair forward; closing only hides them. A switch
// in the General tab writes its key to the defaults and then runs `onPrefsChanged`, while the gap
// and login controls skip that callback. PanelWindows is a shared instance, so each test drops it
// at the end to start without a window.
class SettingsWindowTest : public test::SimDesktopFixture {
protected:
    // Registers the defaults before any window exists. The last test reads switches that were
    // never written, so their values come from here alone.
    void SetUp() override {
        SimDesktopFixture::SetUp();
        Prefs::registerDefaults();
    }
    void TearDown() override {
        resetSharedInstances();
        SimDesktopFixture::TearDown();
    }
    // Valid only after `showSettings`, because the window pointer is null before then. The cast
    // gives access to the test window's `close` and its counter.
    static PlainSettingsWindow& window() {
        return dynamic_cast<PlainSettingsWindow&>(*PanelWindows::shared().settingsWindow());
    }
};

TEST_F(SettingsWindowTest, ShownTwiceIsOneWindowBroughtForwardTwiceKeepingItsContent) {
    auto& windows = PanelWindows::shared();
    EXPECT_EQ(windows.settingsWindow(), nullptr) << "nothing is made before the first request";
    windows.showSettings();
    SettingsWindow* first = windows.settingsWindow();
    SettingsView* content = windows.settingsView();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isShown());

    window().close();
    EXPECT_FALSE(first->isShown());
    windows.showSettings();
    EXPECT_EQ(windows.settingsWindow(), first);
    EXPECT_EQ(windows.settingsView(), content) << "closing only hides: the same content comes back";
    EXPECT_TRUE(first->isShown());
    // One count for each `showSettings` call. Closing in between adds none.
    EXPECT_EQ(window().timesBroughtForward, 2);
}

TEST_F(SettingsWindowTest, TheFourTabsInTheirOrderWithTheirGlyphs) {
    std::vector<std::pair<std::string, std::string>> tabs;
    for (const auto& tab : SettingsView::kTabs) tabs.emplace_back(tab.label, tab.symbol);
    EXPECT_EQ(tabs, (std::vector<std::pair<std::string, std::string>>{{"General", "gearshape"},
                                                                      {"Shortcuts", "keyboard"},
                                                                      {"App Rules", "list.bullet.rectangle"},
                                                                      {"About", "info.circle"}}));
}

// Each of the twelve switches writes its key and calls the application once
// per change; the gap and the login item write without calling.
TEST_F(SettingsWindowTest, EverySwitchCallsTheApplicationOnceGapAndLoginDoNot) {
    int calls = 0;
    auto& windows = PanelWindows::shared();
    windows.onPrefsChanged = [&] { ++calls; };
    windows.showSettings();
    GeneralTab& tab = windows.settingsView()->general;

    std::vector<std::string> keys;
    for (const auto& section : tab.sections())
        for (const auto& row : section.switches) {
            keys.push_back(row.key);
            const bool was = row.value();
            // Taken anew for each row, so a switch that called twice or not at all is named in the
            // failure instead of being lost in a total.
            const int before = calls;
            row.set(!was);
            EXPECT_EQ(calls, before + 1) << row.key;
            EXPECT_EQ(desktop.defaults().boolForKey(row.key), !was) << row.key;
            // The same row object shows the new value after the change, so `value` reads the
            // current setting rather than a copy made with the row.
            EXPECT_EQ(row.value(), !was) << row.key;
            EXPECT_TRUE(Prefs::isSwitch(row.key)) << row.key;
        }
    EXPECT_EQ(keys.size(), 12u);
    std::sort(keys.begin(), keys.end());
    // `unique` finds only neighbouring duplicates, hence the sort before it. It returns the end of
    // the list when there is nothing to drop.
    EXPECT_EQ(std::unique(keys.begin(), keys.end()), keys.end()) << "each key once";

    const int before = calls;
    // Index 4 of the gap options, which stores 16. The callback is still set here, so an unchanged
    // count shows that it was not run.
    tab.chooseGap(4);
    EXPECT_EQ(desktop.defaults().doubleForKey(Prefs::key::kGap), 16);
    tab.setLaunchAtLogin(true);
    EXPECT_TRUE(tab.launchAtLogin());
    EXPECT_EQ(calls, before) << "the gap and the login item run no callback";
}

TEST_F(SettingsWindowTest, ASwitchReachesTheCallbackSetAtTheTimeOfTheChange) {
    auto& windows = PanelWindows::shared();
    windows.showSettings();
    // Taken before any callback exists and used again afterwards. The row must therefore look up
    // the callback when it is switched, not keep the one known when it was built.
    const PrefToggle& row = windows.settingsView()->general.sections().front().switches.front();
    // Also leaves the switch off, so that the next call is a real change.
    row.set(false); // no callback set yet: nothing happens
    int calls = 0;
    windows.onPrefsChanged = [&] { ++calls; };
    row.set(true);
    EXPECT_EQ(calls, 1);
}

TEST_F(SettingsWindowTest, UntouchedSwitchesShowTheRegisteredDefaults) {
    PanelWindows::shared().showSettings();
    // Every switch starts on except the one for the picker after a keyboard command.
    for (const auto& section : PanelWindows::shared().settingsView()->general.sections())
        for (const auto& row : section.switches)
            EXPECT_EQ(row.value(), row.key != Prefs::key::kPickerAfterKeyboard) << row.key;
}

} // namespace
} // namespace halvorin
