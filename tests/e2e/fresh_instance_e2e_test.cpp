// A freshly started halvorin program under load from the first moment: a
// storm of hot keys right after "ready" ends exactly on the last key's tile,
// the picker's hot key pressed at once after "ready" opens the picker, and
// the first snaps of xterms mapped just before land on their halves.
#include "e2e/support/DesktopFixture.h"
#include "e2e/support/Tiles.h"

#include <cstdlib>

namespace halvorin::e2e {
namespace {

using namespace keysym;

class FreshInstance : public WithoutWindowManagerKeys {
protected:
    xcb_window_t focusedPlainWindow() { return DesktopFixture::focusedPlainWindow(Rect(300, 200, 400, 300)); }
};

TEST_F(FreshInstance, AHotKeyStormRightAfterReadyEndsOnTheLastTile) {
    xcb_window_t plain = focusedPlainWindow();
    // Animation on: every press starts a flight that the next one overtakes.
    ASSERT_NO_FATAL_FAILURE(startProgram("{\"welcomed\": true}\n"));
    // No key twice in a row, so no press cycles on from the one before.
    const std::uint32_t keys[] = {kUp, kLeft, kDown, kRight};
    for (int i = 0; i < 20; ++i) chord(probe().connection(), {kControlL, kAltL, keys[i % 4]});
    const Rect right(kScreen.width() / 2, 0, kScreen.width() / 2, kScreen.height());
    EXPECT_TRUE(frameBecomes(plain, right));
    // And it stays there: no late landing of an older flight moves it.
    EXPECT_FALSE(probe().waitFor([&] { return probe().outerFrame(plain) != right; }, 1500ms))
        << "moved on to " << *probe().outerFrame(plain);
}

TEST_F(FreshInstance, ThePickerHotKeyAtOnceAfterReadyOpensThePicker) {
    // A window for the picker to offer, and the focused one on the left.
    desktop->launch({"xterm", "-T", "offered", "-geometry", "60x20+900+500"});
    focusedPlainWindow();
    const int kAttempts = std::getenv("HALVORIN_ATTEMPTS") ? std::atoi(std::getenv("HALVORIN_ATTEMPTS")) : 20;
    int opened = 0;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        SCOPED_TRACE(::testing::Message() << "attempt " << attempt);
        ASSERT_NO_FATAL_FAILURE(startProgram("{\"animate\": false, \"welcomed\": true}\n"));
        chord(probe().connection(), {kControlL, kAltL, kSpace});
        // The window is on the left: the picker comes over the right half.
        auto pickerShown = [&] {
            for (const auto& overlay : probe().overlays())
                if (overlay.frame == Rect(kScreen.width() / 2, 0, kScreen.width() / 2, kScreen.height())) return true;
            return false;
        };
        // A first picker of a fresh sanitizer build beside other tests can
        // take seconds to show: only one that never comes is a lost key.
        if (probe().waitFor(pickerShown, kXTimeout)) {
            ++opened;
        } else {
            // Later, the same key: does it open then?
            chord(probe().connection(), {kControlL, kAltL, kSpace});
            const bool later = probe().waitFor(pickerShown, kXTimeout);
            ADD_FAILURE() << "the key at once opened nothing; pressed again later it " << (later ? "did" : "did not")
                          << "\n"
                          << probe().describe() << "\n"
                          << program->diagnostics();
        }
        ASSERT_TRUE(program->stop());
        program.reset();
    }
    EXPECT_EQ(opened, kAttempts);
}

TEST_F(FreshInstance, TheFirstHotKeySnapsOfFreshXtermsLandOnTheirHalves) {
    // Each round: two xterms just mapped and the program just started, the
    // first snaps on both; on a loaded machine a window manager may apply
    // a size well after it answered the request. HALVORIN_ATTEMPTS rounds.
    // The second window is focused once the first one landed, as a user
    // goes on: the program learns which window is active from the window
    // manager's announcements, and one it reads only after the focus moved
    // on again cannot tell where the focus was in between.
    const int rounds = std::getenv("HALVORIN_ATTEMPTS") ? std::atoi(std::getenv("HALVORIN_ATTEMPTS")) : 2;
    const Rect left(0, 0, kScreen.width() / 2, kScreen.height());
    const Rect right(kScreen.width() / 2, 0, kScreen.width() / 2, kScreen.height());
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(::testing::Message() << "round " << round);
        const xcb_window_t a = desktop->launch({"xterm", "-T", "a", "-geometry", "70x20+200+300"});
        const xcb_window_t b = desktop->launch({"xterm", "-T", "b", "-geometry", "70x20+700+350"});
        ASSERT_NO_FATAL_FAILURE(startProgram("{\"animate\": false, \"welcomed\": true}\n"));
        ASSERT_TRUE(focus(a));
        chord(probe().connection(), {kControlL, kAltL, kLeft});
        EXPECT_TRUE(landsOn(probe(), a, left, kXTimeout));
        ASSERT_TRUE(focus(b));
        chord(probe().connection(), {kControlL, kAltL, kRight});
        EXPECT_TRUE(landsOn(probe(), b, right, kXTimeout));
        // And they stay: no late correction moves them off.
        probe().waitFor([] { return false; }, 1500ms);
        EXPECT_TRUE(landsOn(probe(), a, left, 100ms));
        EXPECT_TRUE(landsOn(probe(), b, right, 100ms));
        if (HasFailure()) std::cerr << probe().describe() << "\n" << program->log();
        ASSERT_TRUE(program->stop());
        program.reset();
        if (HasFailure()) return;
        desktop->kill(a);
        desktop->kill(b);
    }
}

} // namespace
} // namespace halvorin::e2e
