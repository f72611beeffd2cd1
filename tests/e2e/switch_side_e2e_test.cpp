// Switching sides in the halvorin program on a private desktop, with each
// window manager: two xterms snapped left and right, a double tap of
// Control (XTest) opening the picker over the focused one and a second one
// closing it, the Switch pill over the top of the left xterm (a screenshot
// is kept in the build folder) opening the picker over that xterm, a press
// on the pill that moves dragging the xterm instead, and a double tap still
// heard while another client holds the keyboard.
#include "e2e/support/DesktopFixture.h"
#include "e2e/support/GrabWatch.h"
#include "e2e/support/Screenshot.h"
#include "e2e/support/Tiles.h"

#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <cmath>
#include <cstdlib>

namespace halvorin::e2e {
namespace {

using namespace keysym;

// Another client on its own connection that takes the whole keyboard, as a
// screen locker or a game would.
class KeyboardHolder {
public:
    explicit KeyboardHolder(const std::string& display) {
        m_conn = xcb_connect(display.c_str(), nullptr);
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data->root;
    }
    ~KeyboardHolder() { xcb_disconnect(m_conn); }
    KeyboardHolder(const KeyboardHolder&) = delete;
    KeyboardHolder& operator=(const KeyboardHolder&) = delete;
    bool grab() {
        auto* reply = xcb_grab_keyboard_reply(
            m_conn, xcb_grab_keyboard(m_conn, 0, m_root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
            nullptr);
        const bool ok = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
        std::free(reply);
        return ok;
    }
    void release() {
        xcb_ungrab_keyboard(m_conn, XCB_CURRENT_TIME);
        std::free(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr));
    }

private:
    xcb_connection_t* m_conn = nullptr;
    xcb_window_t m_root = XCB_WINDOW_NONE;
};

class SwitchSideE2E : public DesktopFixture, public ::testing::TestWithParam<WindowManagerKind> {
protected:
    void SetUp() override {
        DesktopSetup setup;
        setup.wm = GetParam();
        setup.withoutWindowManagerKeys = true;
        start(setup);
    }
    void TearDown() override {
        if (HasFailure() && desktop) std::cerr << "--- windows\n" << probe().describe() << "\n";
        stop(HasFailure());
    }

    // An xterm, focused and snapped to `action` by a URL command.
    xcb_window_t snappedXterm(const std::string& title, const std::string& action, const Rect& tile) {
        xcb_window_t w = focusedXterm(title);
        EXPECT_TRUE(program->command({"halvorin://" + action}));
        EXPECT_TRUE(landsOn(probe(), w, tile, kXTimeout));
        // And it stays: nothing places the just-mapped window again later.
        EXPECT_FALSE(probe().waitFor([&] { return !landsOn(probe(), w, tile, 0ms); }, 1000ms))
            << "moved on to " << *probe().outerFrame(w);
        return w;
    }

    // Two quick taps of Control alone; returns once the server has them.
    void doubleTapControl() {
        xcb_connection_t* c = probe().connection();
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, kControlL);
        const xcb_keycode_t control = codes ? codes[0] : 0;
        std::free(codes);
        xcb_key_symbols_free(symbols);
        ASSERT_NE(control, 0);
        for (int tap = 0; tap < 2; ++tap) {
            xcb_test_fake_input(c, XCB_KEY_PRESS, control, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
            xcb_test_fake_input(c, XCB_KEY_RELEASE, control, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        }
        probe().sync();
    }
    void moveTo(double x, double y) {
        xcb_test_fake_input(probe().connection(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, probe().root(),
                            static_cast<std::int16_t>(std::lround(x)), static_cast<std::int16_t>(std::lround(y)), 0);
        probe().sync();
    }
    void click() {
        xcb_connection_t* c = probe().connection();
        xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        probe().sync();
    }

    // The program's large panel centred on a window: the picker over it.
    std::optional<Rect> pickerOver(xcb_window_t window) {
        auto frame = probe().outerFrame(window);
        if (!frame) return std::nullopt;
        for (const auto& overlay : probe().overlays()) {
            const Rect& f = overlay.frame;
            if (overlay.pid != static_cast<std::uint32_t>(program->pid()) || f.width() < 300 || f.height() < 300)
                continue;
            if (std::abs(f.midX() - frame->midX()) <= 2 && std::abs(f.midY() - frame->midY()) <= 2) return f;
        }
        return std::nullopt;
    }
    bool anyPicker() {
        for (const auto& overlay : probe().overlays())
            if (overlay.pid == static_cast<std::uint32_t>(program->pid()) && overlay.frame.width() >= 300) return true;
        return false;
    }
    ::testing::AssertionResult pickerOpensOver(xcb_window_t window) {
        if (probe().waitFor([&] { return pickerOver(window).has_value(); }, kXTimeout))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no picker over " << window << "\n" << probe().describe();
    }
    ::testing::AssertionResult pickerCloses() {
        if (probe().waitFor([&] { return !anyPicker(); }, kXTimeout)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the picker stays open";
    }
    // The pill: the program's 104x28 panel, where it is shown.
    std::optional<Rect> pill() {
        for (const auto& overlay : probe().overlays())
            if (overlay.pid == static_cast<std::uint32_t>(program->pid()) && overlay.frame.width() == 104 &&
                overlay.frame.height() == 28)
                return overlay.frame;
        return std::nullopt;
    }
};

TEST_P(SwitchSideE2E, DoubleTapOfControlAndTheSwitchPillOpenThePickerOverASnappedXterm) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    const xcb_window_t left = snappedXterm("left", "leftHalf", kLeftHalf);
    const xcb_window_t right = snappedXterm("right", "rightHalf", kRightHalf);
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(probe().activeWindow(), right);

    // A double tap opens the picker over the focused xterm; a second one,
    // heard while the picker holds the keyboard, closes it.
    doubleTapControl();
    ASSERT_TRUE(pickerOpensOver(right));
    doubleTapControl();
    ASSERT_TRUE(pickerCloses());

    // The pointer over the top of the left xterm: the pill comes, centred
    // near its top edge.
    const Rect leftFrame = *probe().outerFrame(left);
    moveTo(leftFrame.midX() - 150, leftFrame.minY() + 60);
    moveTo(leftFrame.midX() - 120, leftFrame.minY() + 10);
    ASSERT_TRUE(probe().waitFor([&] { return pill().has_value(); }, kXTimeout)) << probe().describe();
    const Rect shown = *pill();
    EXPECT_EQ(shown, Rect(std::floor(leftFrame.midX() - 52), leftFrame.minY() + 3, 104, 28));
    settleScreen(probe(), Rect(0, 0, 800, 120));
    EXPECT_TRUE(saveScreenshot(probe(), Rect(0, 0, 800, 120), HALVORIN_RENDER_DIR,
                               "switch_pill_" + nameOf(GetParam()) + ".png"));

    // A click on it opens the picker over the left xterm, and the right
    // one keeps the focus.
    GrabWatch grab(desktop->display(), {left, right});
    moveTo(shown.midX(), shown.midY());
    click();
    EXPECT_TRUE(pickerOpensOver(left));
    EXPECT_FALSE(pill()) << "the pill goes when clicked";
    EXPECT_EQ(probe().activeWindow(), right) << "the pill takes no focus";
    // Escape as a user presses it: once the picker holds the keyboard,
    // which on a loaded machine comes a little after it is seen.
    EXPECT_TRUE(
        test::waitUntil([&] { return grab.grabbed(); }, static_cast<int>(std::chrono::milliseconds(kXTimeout).count())))
        << "the picker never held the keyboard";
    chord(probe().connection(), {kEscape});
    ASSERT_TRUE(pickerCloses());

    // Another client holds the keyboard: the double tap is still heard.
    moveTo(1200, 600);
    KeyboardHolder holder(desktop->display());
    ASSERT_TRUE(holder.grab());
    doubleTapControl();
    EXPECT_TRUE(pickerOpensOver(right));
    holder.release();
    doubleTapControl();
    EXPECT_TRUE(pickerCloses());
}

TEST_P(SwitchSideE2E, APressOnTheSwitchPillThatMovesDragsTheWindowBeneathAndOpensNoPicker) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    const xcb_window_t left = snappedXterm("left", "leftHalf", kLeftHalf);
    snappedXterm("right", "rightHalf", kRightHalf);
    ASSERT_FALSE(HasFailure());
    const Rect leftFrame = *probe().outerFrame(left);
    moveTo(leftFrame.midX() - 150, leftFrame.minY() + 60);
    moveTo(leftFrame.midX() - 120, leftFrame.minY() + 10);
    ASSERT_TRUE(probe().waitFor([&] { return pill().has_value(); }, kXTimeout)) << probe().describe();
    const Rect shown = *pill();

    // Pressed in the pill's middle, where a hand grabs the title bar, and
    // moved down and to the right with the button held: the window manager
    // moves the xterm with the pointer.
    xcb_connection_t* c = probe().connection();
    Point p{shown.midX(), shown.midY()};
    moveTo(p.x, p.y);
    xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    probe().sync();
    // It follows under the pointer: where exactly it has it is the window
    // manager's business (a motion or two may pass before it takes hold).
    auto followed = [&](double dy) {
        auto now = probe().outerFrame(left);
        return now && now->minY() - leftFrame.minY() >= dy / 2 && now->contains(p);
    };
    for (int i = 1; i <= 50; ++i) {
        p = {shown.midX() + 2 * i, shown.midY() + 4 * i};
        moveTo(p.x, p.y);
        probe().waitFor([&] { return followed(4 * i); }, 100ms);
    }
    EXPECT_TRUE(probe().waitFor(
        [&] {
            moveTo(p.x + 1, p.y);
            moveTo(p.x, p.y);
            return followed(200);
        },
        kXTimeout))
        << "the xterm is at " << *probe().outerFrame(left) << " with the pointer at " << p;
    EXPECT_FALSE(pill()) << "the pill goes out of the drag's way";
    xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    probe().sync();
    EXPECT_FALSE(probe().waitFor([&] { return anyPicker(); }, 1000ms)) << "a drag opens no picker";
    EXPECT_TRUE(followed(200)) << "the xterm stays where it was dropped: " << *probe().outerFrame(left);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SwitchSideE2E,
                         ::testing::Values(WindowManagerKind::openbox, WindowManagerKind::xfwm4), windowManagerName);

} // namespace
} // namespace halvorin::e2e
