// The welcome tour on the simulated desktop: its three steps and their
// buttons, the permission cards kept current every second while the window
// is shown, the capture warm-up and the tiling card, and "welcomed" set by
// the last button alone.
#include "engine/MacTiling.h"
#include "engine/Prefs.h"
#include "engine/SharedInstance.h"
#include "settings/PanelWindows.h"
#include "support/SimDesktopFixture.h"

namespace halvorin {
namespace {

// Drives the welcome tour through the shared panel windows on a simulated desktop and compares
// what it shows as plain strings. A test stages what the desktop grants (trust, window capture,
// tiling), calls show(), presses the tour's buttons and moves the clock with advance() so that the
// one-second poll can run. The tour and its window are shared instances: they survive a close and
// a second show(), and resetSharedInstances() is what gives a fresh tour at step 0.
class WelcomeTourTest : public test::SimDesktopFixture {
protected:
    void SetUp() override {
        // The base goes first because the next lines work on the desktop it sets up. Capture
        // starts out available, so a test about missing capture has to switch it off itself.
        SimDesktopFixture::SetUp();
        Prefs::registerDefaults();
        desktop.windowCapture().setAvailable(true);
    }
    void TearDown() override {
        // The reverse of SetUp: the shared instances are dropped before the base tears down, so no
        // tour or window carries over into the next test.
        resetSharedInstances();
        SimDesktopFixture::TearDown();
    }
    // Shows first and asks for the tour afterwards, since the pointer is dereferenced unchecked. A
    // second call returns the same tour at the step it was left on; a reference taken before
    // resetSharedInstances() must not be used after it.
    static WelcomeTour& show() {
        PanelWindows::shared().showWelcome();
        return *PanelWindows::shared().welcomeTour();
    }
    static SettingsWindow& window() { return *PanelWindows::shared().welcomeWindow(); }
    bool welcomed() { return desktop.defaults().boolForKey(Prefs::key::kWelcomed); }
    // The step, whether Back shows, and the primary button as shown.
    static std::string bar(const WelcomeTour& tour) {
        // Step 0 without Back gives "0 Continue"; step 1 with Back and the primary button off
        // gives "1 Back Continue (disabled)".
        return std::to_string(tour.step()) + (tour.backShown() ? " Back " : " ") + tour.primaryTitle() +
               (tour.primaryEnabled() ? "" : " (disabled)");
    }
    static std::vector<std::string> cards(const WelcomeTour& tour) {
        std::vector<std::string> out;
        // A card that is ok ends in a tick and its label, any other in its button in brackets, so
        // one comparison covers the text, the state and the order of the cards.
        for (const auto& card : tour.cards())
            out.push_back(card.title + ": " + card.detail +
                          (card.ok ? " ✓ " + card.okLabel : " [" + card.button + "]"));
        return out;
    }
};

TEST_F(WelcomeTourTest, ThreeStepsWithBackAndOnlyTheLastButtonMarksTheTourDone) {
    desktop.accessibility().setTrusted(false);
    WelcomeTour& tour = show();
    std::vector<std::pair<int, int>> moves;
    tour.onStepChanged = [&](int from, int to) { moves.emplace_back(from, to); };
    EXPECT_EQ(bar(tour), "0 Continue");
    // Must not reach onStepChanged either: the list of moves compared further down begins with {0,
    // 1}.
    tour.pressBack();
    EXPECT_EQ(tour.step(), 0) << "no Back on the first step";

    tour.pressPrimary();
    EXPECT_EQ(bar(tour), "1 Back Continue (disabled)");
    tour.pressPrimary();
    EXPECT_EQ(tour.step(), 1) << "disabled: Return does nothing either";

    // Granted meanwhile (a window manager started): enabled at the next
    // second's poll, without the user doing anything.
    advance(0.3);
    desktop.accessibility().setTrusted(true);
    // 0.3 + 0.69 = 0.99 s since the window was shown, just short of the first poll at 1 s. The
    // trust is already there, but the button must not know it yet; the next 0.01 s brings the
    // poll.
    advance(0.69);
    EXPECT_EQ(bar(tour), "1 Back Continue (disabled)");
    advance(0.01);
    EXPECT_EQ(bar(tour), "1 Back Continue");

    tour.pressPrimary();
    EXPECT_EQ(bar(tour), "2 Back Start Using Halvorin");
    // One trip back and forth from the last step, which adds {2, 1} and {1, 2} to the moves and
    // shows that arriving at the last step twice still marks nothing.
    tour.pressBack();
    tour.pressPrimary();
    EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{0, 1}, {1, 2}, {2, 1}, {1, 2}}));
    EXPECT_FALSE(welcomed()) << "no step but the last marks the tour";

    // The close box hides the window, kept at its step, and marks nothing.
    window().close();
    EXPECT_FALSE(window().isShown());
    EXPECT_FALSE(welcomed());
    WelcomeTour& again = show();
    EXPECT_EQ(&again, &tour);
    EXPECT_EQ(tour.step(), 2) << "shown again where it was left";

    tour.pressPrimary();
    EXPECT_TRUE(welcomed());
    EXPECT_FALSE(window().isShown()) << "\"Start Using Halvorin\" closes the window";
}

TEST_F(WelcomeTourTest, TheCardsNameWhatIsMissingAndTheTilingCardOnlyWhereTheDesktopTiles) {
    struct Case {
        bool tiles;
        const char* title;
        std::vector<std::string> cards;
    };
    const Case cases[] = {
        {false,
         "Two permissions",
         {"Window manager (required): Lets Halvorin move and resize other apps' windows. [Check Again]",
          "Window pictures (optional): Shows live window previews in the picker, through the X server's Composite "
          "extension. Without them you'll see app icons. [Check Again]"}},
        {true,
         "Set up",
         {"Window manager (required): Lets Halvorin move and resize other apps' windows. [Check Again]",
          "Window pictures (optional): Shows live window previews in the picker, through the X server's Composite "
          "extension. Without them you'll see app icons. [Check Again]",
          "XFCE window tiling (recommended off): XFCE also tiles windows dragged to a screen edge, which fights "
          "Halvorin over the same drag. [Turn Off]"}},
    };
    for (const auto& c : cases) {
        // Without this the second case would get the first case's tour, already on step 1, and
        // pressPrimary() would not be the press that opens the permissions step.
        resetSharedInstances();
        // The flag lives in the desktop's defaults, not in the shared instances, so the reset
        // above is not relied on to clear it.
        desktop.defaults().set(MacTiling::kAskedKey, false);
        desktop.accessibility().setTrusted(false);
        desktop.windowCapture().setAvailable(false);
        desktop.systemTiling().stage(c.tiles, true, "Xfwm4");
        desktop.workspace().setDesktopName("XFCE");
        WelcomeTour& tour = show();
        EXPECT_EQ(tour.permissionsTitle(), c.title);
        EXPECT_EQ(cards(tour), c.cards);
        EXPECT_FALSE(desktop.defaults().boolForKey(MacTiling::kAskedKey)) << "not before the step shows";
        // Moves from step 0 to the permissions step. The flag then has to equal c.tiles: set where
        // the tiling card is among the cards, still false where there is none to see.
        tour.pressPrimary();
        EXPECT_EQ(desktop.defaults().boolForKey(MacTiling::kAskedKey), c.tiles)
            << "seeing the tiling card is the offer";
    }

    // The buttons: Accessibility asks the desktop and says what is missing
    // in the window; the tiling card turns the tiling off at once.
    WelcomeTour& tour = *PanelWindows::shared().welcomeTour();
    // The tour used from here on is the one the last case left open, on its permissions step and
    // with the tiling card. The tiling case therefore has to stay last in the table.
    desktop.workspace().setWindowManagerName("Tinywm");
    tour.grant(PermissionCard::Kind::accessibility);
    EXPECT_EQ(desktop.accessibility().promptCount(), 1);
    EXPECT_NE(tour.explanation(PermissionCard::Kind::accessibility).find("Tinywm"), std::string::npos);
    tour.grant(PermissionCard::Kind::screenRecording);
    EXPECT_NE(tour.explanation(PermissionCard::Kind::screenRecording).find("Composite"), std::string::npos);
    // The card is read again with no advance() in between, so the change has to show without
    // waiting for a poll.
    tour.grant(PermissionCard::Kind::systemTiling);
    EXPECT_EQ(cards(tour).back(), "XFCE window tiling (recommended off): XFCE also tiles windows dragged to a screen "
                                  "edge, which fights Halvorin over the same drag. ✓ Off");

    desktop.accessibility().setTrusted(true);
    desktop.windowCapture().setAvailable(true);
    // One full second holds one poll, which picks up both grants and clears both explanations.
    advance(1);
    EXPECT_EQ(cards(tour)[0], "Window manager (required): Lets Halvorin move and resize other apps' windows. ✓ Found");
    EXPECT_EQ(tour.explanation(PermissionCard::Kind::accessibility), "") << "gone once granted";
    EXPECT_EQ(tour.explanation(PermissionCard::Kind::screenRecording), "");
}

TEST_F(WelcomeTourTest, ThePermissionsStepWarmsUpTheCaptureWhenShownAndWhenCaptureArrives) {
    auto& capture = desktop.windowCapture();
    // Keeps the first warm-up running while Back and Continue are pressed, which takes no time on
    // the simulated clock. The second showing of the step therefore falls inside the first warm-up
    // and must not start another.
    capture.setPrepareDelay(5);
    WelcomeTour& tour = show();
    EXPECT_EQ(capture.prepareCount(), 0) << "not on the first step";
    tour.pressPrimary();
    EXPECT_EQ(capture.prepareCount(), 1) << "capture allowed: shown, warmed up";
    tour.pressBack();
    tour.pressPrimary();
    EXPECT_EQ(capture.prepareCount(), 1) << "at most one warm-up at a time";
    // Longer than the delay of 5, so the first warm-up is over and cannot hold back the one
    // expected below.
    advance(6);

    // Capture not there when the step shows, then there: one warm-up when
    // the poll finds it, none while another step is shown.
    resetSharedInstances();
    capture.setAvailable(false);
    WelcomeTour& later = show();
    capture.setAvailable(true);
    advance(1);
    EXPECT_EQ(capture.prepareCount(), 1) << "the first step does not warm up";
    // Capture is taken away again and a poll is let through, so the permissions step opens with
    // the tour knowing capture as missing. The count can then rise only when a later poll finds
    // it.
    capture.setAvailable(false);
    advance(1);
    later.pressPrimary();
    EXPECT_EQ(capture.prepareCount(), 1) << "nothing to warm up";
    capture.setAvailable(true);
    advance(1);
    EXPECT_EQ(capture.prepareCount(), 2);
    // Three more polls find capture still there and the step still shown, and the count stays at
    // 2.
    advance(3);
    EXPECT_EQ(capture.prepareCount(), 2);
}

TEST_F(WelcomeTourTest, PollsOnlyWhileTheWindowIsShown) {
    desktop.accessibility().setTrusted(false);
    WelcomeTour& tour = show();
    int changes = 0;
    tour.onStateChanged = [&] { ++changes; };
    EXPECT_TRUE(tour.polling());
    window().close();
    EXPECT_FALSE(tour.polling());
    desktop.accessibility().setTrusted(true);
    // Time for five polls. The trust granted just before would be noticed by any of them, so a
    // count of 0 shows that none ran.
    advance(5);
    EXPECT_EQ(changes, 0) << "no polls while hidden";
    show();
    EXPECT_EQ(changes, 1) << "read again as soon as it shows";
    EXPECT_TRUE(tour.polling());
}

} // namespace
} // namespace halvorin
