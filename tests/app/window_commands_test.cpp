// The window commands: the trust gate, an action with the picker after it,
// switching sides and the picker for the focused window.
#include "app/AppDelegate.h"
#include "engine/WindowManager.h"
#include "picker/SnapPicker.h"
#include "support/CommandFixture.h"
#include "support/PickerProbe.h"

namespace halvorin {
namespace {

using W = WindowAction;
using test::openPicker;

class WindowCommandsTest : public test::CommandFixture {
protected:
    // Any picker over a corner of the display, to see who closes it.
    void openSomePicker() {
        SnapPicker::shared().showArea(Rect(0, 25, 300, 300), "Some picker", {}, nullptr);
        ASSERT_TRUE(openPicker());
    }
    int beeps() { return desktop.workspace().beepCount(); }
};

TEST_F(WindowCommandsTest, TheKeyboardOffersTheComplementWhenAskedTo) {
    set("pickerAfterKeyboard", true);
    struct Case {
        W action;
        const char* picker; // what the picker is asked to fill, if anything
    };
    const Case cases[] = {
        {W::leftHalf, "rightHalf"},
        {W::rightHalf, "leftHalf"},
        {W::topHalf, "bottomHalf"},
        {W::bottomHalf, "topHalf"},
        {W::firstThird, "lastTwoThirds"},
        {W::lastThird, "firstTwoThirds"},
        {W::firstTwoThirds, "lastThird"},
        {W::lastTwoThirds, "firstThird"},
        {W::topLeft, nullptr},
        {W::bottomRight, nullptr},
        {W::centerThird, nullptr},
        {W::maximize, nullptr},
        {W::almostMaximize, nullptr},
        {W::center, nullptr},
        {W::restore, nullptr},
        {W::nextDisplay, nullptr},
        {W::previousDisplay, nullptr},
    };
    for (const auto& c : cases) {
        advance(2); // no cycling from one case into the next
        window->frame = Rect(100, 100, 500, 400);
        openSomePicker();
        delegate->run(c.action, true);
        std::optional<std::string> expected;
        if (c.picker) expected = std::string("fill ") + c.picker;
        EXPECT_EQ(openPicker(), expected) << c.action << ": the open picker closes, the complement's opens";
    }
}

TEST_F(WindowCommandsTest, TheKeyboardLeavesAFilledComplementAlone) {
    set("pickerAfterKeyboard", true);
    desktop.addWindow(20, Rect(720, 25, 720, 875)); // the right half, taken
    desktop.raise(*window);
    delegate->run(W::leftHalf, true);
    EXPECT_EQ(window->frame, Rect(0, 25, 720, 875));
    EXPECT_EQ(openPicker(), std::nullopt);
}

TEST_F(WindowCommandsTest, NoPickerFromTheMenuWithTheSettingOffOrWhenNothingMoved) {
    set("pickerAfterKeyboard", true);
    openSomePicker();
    delegate->run(W::leftHalf, false);
    EXPECT_EQ(openPicker(), std::nullopt) << "the status menu never opens the picker";
    EXPECT_EQ(window->frame, Rect(0, 25, 720, 875));

    advance(2);
    set("pickerAfterKeyboard", false);
    openSomePicker();
    delegate->run(W::rightHalf, true);
    EXPECT_EQ(openPicker(), std::nullopt);
    EXPECT_EQ(window->frame, Rect(720, 25, 720, 875));

    set("pickerAfterKeyboard", true);
    desktop.failRead(window->element(), "AXPosition", platform::AXError::cannotComplete);
    openSomePicker();
    delegate->run(W::leftHalf, true);
    EXPECT_EQ(openPicker(), std::nullopt) << "nothing moved: no picker";
    EXPECT_EQ(beeps(), 1) << "the window manager refuses with a beep";

    desktop.workspace().setFrontmost(std::nullopt);
    openSomePicker();
    delegate->run(W::leftHalf, true);
    EXPECT_EQ(openPicker(), std::nullopt);
    EXPECT_EQ(beeps(), 1) << "no focused window: silence";
}

TEST_F(WindowCommandsTest, TheTrustGatePromptsAndStops) {
    openSomePicker();
    const auto before = openPicker();
    desktop.accessibility().setTrusted(false);
    delegate->run(W::leftHalf, true);
    delegate->switchFocusedSide();
    delegate->showPickerForFocusedWindow();
    EXPECT_EQ(prompts(), 3) << "each command shows the prompt";
    EXPECT_EQ(openPicker(), before) << "and does nothing else, not even close the picker";
    EXPECT_EQ(beeps(), 0);
    EXPECT_EQ(window->frame, Rect(100, 100, 500, 400));

    desktop.accessibility().setTrusted(true);
    advance(5);
    EXPECT_EQ(openPicker(), before) << "nothing is retried when trust arrives";
    EXPECT_EQ(window->frame, Rect(100, 100, 500, 400));
}

TEST_F(WindowCommandsTest, SwitchSideTogglesThePickerAndBeepsWithoutAWindow) {
    delegate->switchFocusedSide();
    EXPECT_EQ(openPicker(), "switch (100, 100, 500, 400)") << "over the focused window";
    delegate->switchFocusedSide();
    EXPECT_EQ(openPicker(), std::nullopt) << "the second double tap closes it";

    desktop.workspace().setFrontmost(std::nullopt);
    delegate->switchFocusedSide();
    EXPECT_EQ(openPicker(), std::nullopt);
    EXPECT_EQ(beeps(), 1);
}

TEST_F(WindowCommandsTest, PickerForTheFocusedWindowFillsTheOppositeHalf) {
    struct Case {
        Rect frame;
        const char* expected;
    };
    const Case cases[] = {
        {Rect(0, 25, 720, 875), "rightHalf"},    // left half
        {Rect(100, 100, 500, 400), "rightHalf"}, // centre at 350
        {Rect(718, 100, 3, 400), "rightHalf"},   // centre at 719.5, just left of the middle
        {Rect(620, 100, 200, 400), "leftHalf"},  // centred exactly on 720
        {Rect(720, 25, 720, 875), "leftHalf"},   // right half, even with the left half taken
        {Rect(1300, 100, 500, 400), "leftHalf"}, // hanging off the right edge
    };
    // The left half is taken by another window; the picker is forced open anyway.
    desktop.addWindow(10, Rect(0, 25, 720, 875));
    for (const auto& c : cases) {
        window->frame = c.frame;
        desktop.raise(*window);
        desktop.application(10)->focusedWindow = window->element();
        delegate->showPickerForFocusedWindow();
        EXPECT_EQ(openPicker(), std::string("fill ") + c.expected) << c.frame;
    }
}

TEST_F(WindowCommandsTest, PickerForTheFocusedWindowMeasuresFromTheVisibleFrame) {
    // A dock of 200 points on the left moves the visible centre to x = 820.
    desktop.screens().removeAll();
    desktop.screens().addWithMenuBar(Rect(0, 0, 1440, 900), 25, sim::DockInsets{200, 0, 0});
    window->frame = Rect(600, 100, 300, 400); // centre 750: left of 820, right of 720
    delegate->showPickerForFocusedWindow();
    EXPECT_EQ(openPicker(), "fill rightHalf");
}

TEST_F(WindowCommandsTest, PickerForTheFocusedWindowNeedsAWindowAndItsFrame) {
    desktop.failRead(window->element(), "AXSize", platform::AXError::cannotComplete);
    delegate->showPickerForFocusedWindow();
    desktop.workspace().setFrontmost(std::nullopt);
    delegate->showPickerForFocusedWindow();
    EXPECT_EQ(openPicker(), std::nullopt);
    EXPECT_EQ(beeps(), 0) << "both stop silently";
}

} // namespace
} // namespace halvorin
