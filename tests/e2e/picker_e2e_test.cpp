// The window picker in the halvorin program on a private desktop: three
// xterms, Control+Alt+Left, the picker hot key, typing to filter and Return
// placing the chosen xterm in the other half; Esc closing it untouched. A
// screenshot of the open picker is kept in the build folder.
#include "e2e/support/DesktopFixture.h"
#include "e2e/support/Screenshot.h"

#include <cstdlib>

namespace halvorin::e2e {
namespace {

using namespace keysym;

// Tells, without taking part, whether a client holds the keyboard: a grab
// moves the focus away from the focused window with a FocusOut in Grab mode,
// and its end brings it back with a FocusIn in Ungrab mode (X Protocol,
// focus events).
class GrabWatch {
public:
    GrabWatch(const std::string& display, const std::vector<xcb_window_t>& windows) {
        m_conn = xcb_connect(display.c_str(), nullptr);
        const std::uint32_t mask = XCB_EVENT_MASK_FOCUS_CHANGE;
        for (xcb_window_t w : windows) xcb_change_window_attributes(m_conn, w, XCB_CW_EVENT_MASK, &mask);
        sync();
    }
    ~GrabWatch() { xcb_disconnect(m_conn); }
    GrabWatch(const GrabWatch&) = delete;
    GrabWatch& operator=(const GrabWatch&) = delete;

    // After a round trip, so that every focus event the server sent before now has been read.
    bool grabbed() {
        sync();
        while (xcb_generic_event_t* e = xcb_poll_for_event(m_conn)) {
            const auto type = e->response_type & 0x7f;
            if (type == XCB_FOCUS_IN || type == XCB_FOCUS_OUT) {
                const auto mode = reinterpret_cast<xcb_focus_in_event_t*>(e)->mode;
                if (mode == XCB_NOTIFY_MODE_GRAB) m_grabbed = true;
                if (mode == XCB_NOTIFY_MODE_UNGRAB) m_grabbed = false;
            }
            std::free(e);
        }
        return m_grabbed;
    }

private:
    void sync() { std::free(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr)); }

    xcb_connection_t* m_conn = nullptr;
    bool m_grabbed = false;
};

class PickerOnX : public WithoutWindowManagerKeys {
protected:
    // The picker's panel: a shown override-redirect window over `area`.
    std::optional<xcb_window_t> panelOver(const Rect& area) {
        for (const auto& overlay : probe().overlays())
            if (overlay.frame == area) return overlay.window;
        return std::nullopt;
    }
    // Waits until the picker over the right half is shown and holds the
    // keyboard (keys typed before that would go to the focused xterm).
    ::testing::AssertionResult pickerOpens(GrabWatch& grab) {
        if (!probe().waitFor([&] { return panelOver(kRightHalf).has_value(); }, kXTimeout))
            return ::testing::AssertionFailure() << "no picker over the right half\n" << probe().describe();
        if (!test::waitUntil([&] { return grab.grabbed(); }, 5000))
            return ::testing::AssertionFailure() << "the open picker does not hold the keyboard";
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult pickerCloses(GrabWatch& grab) {
        if (!probe().waitFor([&] { return !panelOver(kRightHalf); }, kXTimeout))
            return ::testing::AssertionFailure() << "the picker stays";
        if (!test::waitUntil([&] { return !grab.grabbed(); }, 5000))
            return ::testing::AssertionFailure() << "the keyboard stays held";
        return ::testing::AssertionSuccess();
    }
    void screenshot(const std::string& name) {
        EXPECT_TRUE(saveScreenshot(probe(), kScreen, HALVORIN_RENDER_DIR, name));
    }
    std::optional<Rect> frameOf(xcb_window_t w) { return probe().outerFrame(w); }
    // Within an xterm's resize increments of `tile`: the origin exact, the
    // size no larger and short by less than a character cell.
    bool within(xcb_window_t w, const Rect& tile) {
        auto f = frameOf(w);
        return f && f->minX() == tile.minX() && f->minY() == tile.minY() && f->width() <= tile.width() &&
               f->width() > tile.width() - 24 && f->height() <= tile.height() && f->height() > tile.height() - 24;
    }
};

TEST_F(PickerOnX, ThePickerHotKeyFillsTheOtherHalfWithTheXtermTypedFor) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    // Charlie first, so that it is the last card until the query finds it.
    xcb_window_t charlie = desktop->launch({"xterm", "-T", "charlie", "-geometry", "60x20+900+500"});
    xcb_window_t bravo = desktop->launch({"xterm", "-T", "bravo", "-geometry", "60x20+700+300"});
    xcb_window_t alpha = desktop->launch({"xterm", "-T", "alpha", "-geometry", "60x20+100+100"});
    for (xcb_window_t w : {bravo, charlie}) probe().watch(w);
    ASSERT_TRUE(focus(alpha));
    const auto bravoBefore = frameOf(bravo);

    chord(probe().connection(), {kControlL, kAltL, kLeft});
    ASSERT_TRUE(probe().waitFor([&] { return within(alpha, kLeftHalf); }, kXTimeout)) << *frameOf(alpha);

    // Esc closes the picker and gives the keyboard back; nothing moves.
    GrabWatch grab(desktop->display(), {alpha, bravo, charlie});
    chord(probe().connection(), {kControlL, kAltL, kSpace});
    ASSERT_TRUE(pickerOpens(grab));
    chord(probe().connection(), {kEscape});
    EXPECT_TRUE(pickerCloses(grab));
    EXPECT_EQ(frameOf(bravo), bravoBefore);

    // Typing filters the cards; Return places the one left in the right half.
    chord(probe().connection(), {kControlL, kAltL, kSpace});
    ASSERT_TRUE(pickerOpens(grab));
    settleScreen(probe(), kRightHalf);
    type(probe().connection(), "char");
    settleScreen(probe(), kRightHalf);
    screenshot("picker_e2e.png");
    chord(probe().connection(), {kReturn});
    EXPECT_TRUE(probe().waitFor([&] { return within(charlie, kRightHalf); }, kXTimeout)) << *frameOf(charlie);
    EXPECT_TRUE(pickerCloses(grab)) << "after the pick";
    EXPECT_EQ(frameOf(bravo), bravoBefore) << "the other xterms stay where they are";
    EXPECT_TRUE(within(alpha, kLeftHalf));
    EXPECT_EQ(probe().activeWindow(), charlie) << "the picked xterm is activated";
    screenshot("picker_e2e_placed.png");
}

} // namespace
} // namespace halvorin::e2e
