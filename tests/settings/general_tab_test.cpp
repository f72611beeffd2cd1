// The General tab: its status rows and what their buttons do, the polling
// while shown, the gap options and the login switch.
#include "engine/Prefs.h"
#include "picker/WindowCapture.h"
#include "settings/GeneralTab.h"
#include "support/SimDesktopFixture.h"

namespace halvorin {
namespace {

// Runs the General tab against the simulated desktop. Tests stage a condition on `desktop` (window
// manager access, window capture, tiling, motion setting or login item), build a GeneralTab and
// then read what it shows or call what its controls would call. Status is a snapshot inside the
// tab: a change on the desktop reaches the rows through a poll or a fix, and `onStateChanged`
// reports it. Gap and login choices go the other way, from the tab into the defaults store and the
// login item. `advance` moves the simulated time that drives polling.
class GeneralTabTest : public test::SimDesktopFixture {
protected:
    // The base fixture comes first because the next lines use its `desktop`. The gap test reads
    // the registered default of 0, so the defaults must be in place before a tab is built.
    void SetUp() override {
        SimDesktopFixture::SetUp();
        Prefs::registerDefaults();
        desktop.windowCapture().setAvailable(true);
    }
    // The grant test ends with window capture unavailable, so it is switched back on before the
    // base fixture is torn down.
    void TearDown() override {
        desktop.windowCapture().setAvailable(true);
        SimDesktopFixture::TearDown();
    }
    // Flattens each row to one string so that a whole list compares at once: "title ok: detail"
    // for a met condition, "title missing: detail [button]" otherwise. The button is left out of a
    // met row, so its label is checked only where something is missing.
    static std::vector<std::string> shown(const GeneralTab& tab) {
        std::vector<std::string> out;
        for (const auto& row : tab.statusRows())
            out.push_back(row.title + (row.ok ? " ok: " : " missing: ") + row.detail +
                          (row.ok ? std::string() : " [" + row.button + "]"));
        return out;
    }
};

TEST_F(GeneralTabTest, StatusRowsShowWhatIsMissingAndTheTilingRowOnlyWhereTheDesktopTiles) {
    desktop.accessibility().setTrusted(false);
    desktop.windowCapture().setAvailable(false);
    {
        // No tiling is staged yet, so exactly two rows are expected. The block drops this tab
        // before the desktop is staged again, and the second half starts with a fresh one.
        GeneralTab tab(nullptr);
        EXPECT_EQ(shown(tab), (std::vector<std::string>{
                                  "Window manager missing: Required to move other apps' windows: one that follows "
                                  "the EWMH rules. [Check Again]",
                                  "Window pictures missing: Optional: live previews in the window picker, through "
                                  "the X server's Composite extension. [Check Again]"}));
    }
    desktop.accessibility().setTrusted(true);
    desktop.windowCapture().setAvailable(true);
    desktop.systemTiling().stage(true, true, "Xfwm4");
    desktop.workspace().setDesktopName("XFCE");
    GeneralTab tab(nullptr);
    auto rows = shown(tab);
    // An assertion that stops the test, because the next line indexes the third row.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2], "XFCE window tiling is off missing: XFCE also tiles windows dragged to screen edges, so it "
                       "fights Halvorin over the same drag. [Turn Off]");
    int changes = 0;
    tab.onStateChanged = [&] { ++changes; };
    // The fix both turns tiling off and refreshes the row, so no poll is needed before reading it.
    // It reports one change.
    tab.fix(StatusRow::Kind::systemTiling);
    EXPECT_EQ(shown(tab)[2], "XFCE window tiling is off ok: Edge drags are left to Halvorin.");
    EXPECT_EQ(changes, 1);
}

TEST_F(GeneralTabTest, GrantSaysInTheWindowWhatIsMissing) {
    desktop.accessibility().setTrusted(false);
    desktop.windowCapture().setAvailable(false);
    desktop.workspace().setWindowManagerName("Tinywm");
    GeneralTab tab(nullptr);
    EXPECT_EQ(tab.explanation(StatusRow::Kind::accessibility), "") << "nothing before the button";
    // The button fills the explanation in the tab itself. The text names the rule set that is
    // needed and the window manager that was found, here "Tinywm".
    tab.fix(StatusRow::Kind::accessibility);
    EXPECT_NE(tab.explanation(StatusRow::Kind::accessibility).find("EWMH"), std::string::npos);
    EXPECT_NE(tab.explanation(StatusRow::Kind::accessibility).find("Tinywm"), std::string::npos);
    EXPECT_EQ(desktop.accessibility().promptCount(), 0) << "no prompt";
    tab.fix(StatusRow::Kind::screenRecording);
    EXPECT_NE(tab.explanation(StatusRow::Kind::screenRecording).find("Composite"), std::string::npos);

    desktop.accessibility().setTrusted(true);
    // Polled by hand, since this tab never started its timer. The poll that finds the condition
    // met also clears the explanation.
    tab.poll();
    EXPECT_EQ(tab.explanation(StatusRow::Kind::accessibility), "") << "gone once the condition holds";
}

// The animation switch names the desktop's own setting for less motion,
// and claims nothing where the desktop has none.
TEST_F(GeneralTabTest, TheAnimationSwitchNamesTheDesktopsMotionSetting) {
    struct Case {
        std::string setting;
        std::string detail;
    };
    const Case cases[] = {
        {"GNOME's Animations setting", "Windows glide into place. GNOME's Animations setting is always respected."},
        {"", "Windows glide into place."},
    };
    for (const Case& c : cases) {
        desktop.workspace().setReduceMotionSetting(c.setting);
        // Built anew after each setting is staged, so the test does not depend on an open tab
        // following a change of that name.
        GeneralTab tab(nullptr);
        // Sections are found by position. The title check below stops the test if the order
        // changes, before the first switch is read from the wrong section.
        const auto& motion = tab.sections().at(2);
        ASSERT_EQ(motion.title, "Motion & mouse");
        EXPECT_EQ(motion.switches.at(0).detail, c.detail) << c.setting;
    }
}

TEST_F(GeneralTabTest, PollsEveryOneAndAHalfSecondsOnlyWhileShown) {
    GeneralTab tab(nullptr);
    int changes = 0;
    tab.onStateChanged = [&] { ++changes; };
    tab.startPolling();
    // Revoked after polling starts, so the tab still holds the earlier "ok" and the change must
    // come from a timed poll.
    desktop.accessibility().setTrusted(false);
    advance(1.4);
    EXPECT_TRUE(tab.statusRows()[0].ok) << "not yet polled";
    advance(0.1);
    EXPECT_FALSE(tab.statusRows()[0].ok) << "revoked: orange within 1.5 s";
    EXPECT_EQ(changes, 1);
    // Three seconds cover two more polling periods. Both find the same missing state, so the count
    // stays at 1.
    advance(3);
    EXPECT_EQ(changes, 1) << "told only of changes";

    tab.stopPolling();
    desktop.accessibility().setTrusted(true);
    // Long enough for six periods, had the timer still been running.
    advance(10);
    EXPECT_FALSE(tab.statusRows()[0].ok) << "hidden: no polling";
    tab.startPolling();
    advance(1.5);
    EXPECT_TRUE(tab.statusRows()[0].ok);
}

TEST_F(GeneralTabTest, GapOptionsWriteTheirValueAndAnUnofferedValueIsLeftAlone) {
    GeneralTab tab(nullptr);
    std::vector<std::string> labels;
    for (int gap : GeneralTab::kGaps) labels.push_back(GeneralTab::gapLabel(gap));
    EXPECT_EQ(labels, (std::vector<std::string>{"None", "4 pt", "8 pt", "12 pt", "16 pt"}));
    EXPECT_EQ(tab.gapIndex(), 0u) << "registered default 0";
    // The argument is an index into `kGaps`, not a width: index 4 is the "16 pt" option, so 16 is
    // stored.
    tab.chooseGap(4);
    EXPECT_EQ(desktop.defaults().doubleForKey("gap"), 16);
    EXPECT_EQ(tab.gapIndex(), 4u);
    tab.chooseGap(0);
    EXPECT_EQ(desktop.defaults().object("gap"), platform::DefaultsValue(0));
    // 5 is none of the offered 0, 4, 8, 12 and 16, so there is no index to select. Reading the
    // index must not round the stored value to a neighbour.
    desktop.defaults().set("gap", 5);
    EXPECT_EQ(tab.gapIndex(), std::nullopt);
    EXPECT_EQ(desktop.defaults().doubleForKey("gap"), 5) << "not rewritten until the user picks";
}

TEST_F(GeneralTabTest, LaunchAtLoginShowsWhatTheDesktopDid) {
    // The reference cast throws if the desktop supplies another kind of login item, so the test
    // cannot go on without the `refuses` control it needs.
    auto& item = dynamic_cast<platform::MemoryLoginItem&>(desktop.loginItem());
    GeneralTab tab(nullptr);
    EXPECT_FALSE(tab.launchAtLogin());
    tab.setLaunchAtLogin(true);
    EXPECT_TRUE(tab.launchAtLogin());
    tab.setLaunchAtLogin(false);
    EXPECT_FALSE(tab.launchAtLogin());
    item.refuses = true;
    // The switch shows the state read back after the request, not the value asked for, so a
    // refused request leaves it off.
    tab.setLaunchAtLogin(true);
    EXPECT_FALSE(tab.launchAtLogin()) << "refused: the switch falls back to off";
}

} // namespace
} // namespace halvorin
