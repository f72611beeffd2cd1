// The offer to turn off the desktop's own edge tiling: made once, only where
// that tiling is on, with texts that name the desktop, and its two answers.
#include "engine/MacTiling.h"
#include "support/EngineFixture.h"

#include <gmock/gmock.h>

namespace halvorin {
namespace {

using ::testing::ElementsAre;

// The tests stage the desktop's tiling setting, let MacTiling decide whether to offer, and then
// look at the simulated alerts, the setting and the stored flag.
class MacTilingTest : public test::EngineFixture {
protected:
    sim::SimSystemTiling& tiling() { return desktop.systemTiling(); }
    // Reads the flag from the settings store itself, so it shows what a later launch would find.
    bool asked() { return desktop.defaults().boolForKey(MacTiling::kAskedKey); }
};

TEST_F(MacTilingTest, NoOfferWhereTheDesktopHasNoTilingOnOrNoneAtAll) {
    struct Case {
        std::string what;
        bool available;
        std::optional<bool> value;
        bool on;
    };
    // A value counts only where the tiling is known to exist: the first case has it set to true
    // and is still off. Where the tiling exists, an unset value means on.
    for (const Case& c : std::vector<Case>{{"no known tiling", false, true, false},
                                           {"turned off", true, false, false},
                                           {"unset counts as on", true, std::nullopt, true},
                                           {"on", true, true, true}}) {
        tiling().stage(c.available, c.value);
        EXPECT_EQ(MacTiling::edgeDragOn(), c.on) << c.what;
        // Where tiling is on, asking would show an alert and set the flag, so those cases end here
        // and the later tests cover the offer.
        if (c.on) continue;
        MacTiling::askOnceIfNeeded();
        EXPECT_EQ(desktop.alerts().shown().size(), 0u) << c.what;
        EXPECT_FALSE(asked()) << c.what << ": the offer stays for when the tiling comes on";
    }
}

TEST_F(MacTilingTest, TheOfferNamesTheDesktopAndWhereToTurnItBackOn) {
    tiling().stage(true, std::nullopt, "Xfwm4", "Window Manager Tweaks › Accessibility");
    // The session name takes precedence over the window manager's: the texts below say XFCE, not
    // Xfwm4.
    desktop.workspace().setDesktopName("XFCE");
    MacTiling::askOnceIfNeeded();
    const platform::Alert* alert = desktop.alerts().current();
    ASSERT_TRUE(alert);
    // Because the flag is stored when the alert appears, quitting with the alert still open does
    // not bring the offer back.
    EXPECT_TRUE(asked()) << "remembered before the alert is answered";
    EXPECT_EQ(alert->message, "Turn off XFCE window tiling?");
    EXPECT_EQ(alert->informativeText,
              "XFCE also tiles windows you drag to a screen edge, so the two would fight over the same drag and "
              "Halvorin's picker wouldn't appear.\n\nYou can turn it back on any time in Window Manager Tweaks › "
              "Accessibility.");
    EXPECT_THAT(alert->buttons, ElementsAre("Turn Off XFCE Tiling", "Keep Both"));
    // Index 1 is "Keep Both", so cancelling the alert leaves the desktop's tiling alone.
    EXPECT_EQ(alert->cancelButton, 1u);

    // Without a session name the window manager's; without a known place
    // the user's own settings.
    desktop.alerts().answer(1);
    // Without removing the flag the second call would stay silent, since the first offer has
    // already been recorded.
    desktop.defaults().remove(MacTiling::kAskedKey);
    tiling().stage(true, true, "Metacity", "");
    desktop.workspace().setDesktopName("");
    MacTiling::askOnceIfNeeded();
    // The first alert has been answered, so the pointer must be fetched again before it is read.
    alert = desktop.alerts().current();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message, "Turn off Metacity window tiling?");
    EXPECT_THAT(alert->informativeText, ::testing::EndsWith("any time in your desktop's settings."));
}

TEST_F(MacTilingTest, AnswersAndTheOfferNeverComingBack) {
    struct Case {
        std::string button;
        // The setting starts unset. Keeping both must leave it unset, not write an explicit true.
        std::optional<bool> after;
    };
    for (const Case& c : std::vector<Case>{{"Turn Off Simulated Tiling", false}, {"Keep Both", std::nullopt}}) {
        desktop.defaults().remove(MacTiling::kAskedKey);
        tiling().stage(true, std::nullopt, "Simulated WM");
        // The counter runs on across the cases, so each one is compared with the count at its
        // start: one more after turning off, unchanged after keeping both.
        const int writes = tiling().turnOffCount();
        MacTiling::askOnceIfNeeded();
        ASSERT_TRUE(desktop.alerts().press(c.button)) << c.button;
        EXPECT_EQ(tiling().value(), c.after) << c.button;
        EXPECT_EQ(tiling().turnOffCount(), writes + (c.after ? 1 : 0)) << c.button;
        // Asked again (the next launch): nothing, whatever the answer was.
        MacTiling::askOnceIfNeeded();
        // After "Keep Both" the tiling is still on, so the stored flag alone holds back the second
        // offer. After turning off, the setting would prevent it as well.
        EXPECT_FALSE(desktop.alerts().current()) << c.button;
    }
}

} // namespace
} // namespace halvorin
