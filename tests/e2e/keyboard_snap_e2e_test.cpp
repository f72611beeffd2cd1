// The halvorin program itself on a private desktop: hot keys pressed through
// XTest move the focused xterm, URL commands handed over by a second launch
// reach the running instance, and a combination another client holds stays
// with that client.
#include "e2e/support/DesktopFixture.h"
#include "e2e/support/Tiles.h"

#include <xcb/xcb_keysyms.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <poll.h>
#include <thread>

namespace halvorin::e2e {
namespace {

using namespace keysym;

// Another client on its own connection: holds key grabs and is told of the
// keys they catch.
class OtherClient {
public:
    explicit OtherClient(const std::string& display) {
        m_conn = xcb_connect(display.c_str(), nullptr);
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data->root;
        m_symbols = xcb_key_symbols_alloc(m_conn);
    }
    ~OtherClient() {
        xcb_key_symbols_free(m_symbols);
        xcb_disconnect(m_conn);
    }
    bool grabKey(std::uint32_t keysym, std::uint16_t mods) {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(m_symbols, keysym);
        xcb_keycode_t code = codes ? codes[0] : 0;
        std::free(codes);
        if (!code) return false;
        auto cookie = xcb_grab_key_checked(m_conn, 0, m_root, mods, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        xcb_generic_error_t* error = xcb_request_check(m_conn, cookie);
        std::free(error);
        return error == nullptr;
    }
    // Waits up to `timeout` for a key press on this connection.
    bool waitForKeyPress(std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            while (xcb_generic_event_t* e = xcb_poll_for_event(m_conn)) {
                bool press = (e->response_type & 0x7f) == XCB_KEY_PRESS;
                std::free(e);
                if (press) return true;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                              std::chrono::steady_clock::now());
            if (left.count() <= 0 || xcb_connection_has_error(m_conn)) return false;
            pollfd pfd{xcb_get_file_descriptor(m_conn), POLLIN, 0};
            ::poll(&pfd, 1, static_cast<int>(left.count()));
        }
    }

private:
    xcb_connection_t* m_conn = nullptr;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    xcb_key_symbols_t* m_symbols = nullptr;
};

class KeyboardSnap : public WithoutWindowManagerKeys {
protected:
    ::testing::AssertionResult landsOn(xcb_window_t window, const Rect& tile) {
        return e2e::landsOn(probe(), window, tile, kXTimeout);
    }
    // Presses Control+Alt+Left until the window has landed on the left half
    // soon enough after the press that one more press still counts as a
    // repeat. On a loaded machine a landing can outlast the program's cycle
    // window; then the press is left to fall out of the window, so that the
    // next one starts the cycle again (at the half, where the window is)
    // rather than continuing it, and pressed once more. A second of the
    // window's 1.5 leaves the program room to take the next press late.
    // The program may also have taken the slow press late: the window is
    // left to fall out from the landing on, which came after the program
    // took the press, not from the press.
    ::testing::AssertionResult onLeftHalfReadyToRepeat(const std::function<bool()>& onHalf) {
        for (int press = 0; press < 4; ++press) {
            const auto pressed = std::chrono::steady_clock::now();
            chord(probe().connection(), {kControlL, kAltL, kLeft});
            if (!onHalf()) return ::testing::AssertionFailure() << "Control+Alt+Left did not land on the left half";
            const auto landed = std::chrono::steady_clock::now();
            if (landed - pressed < 1000ms) return ::testing::AssertionSuccess();
            std::this_thread::sleep_until(landed + 1600ms);
        }
        return ::testing::AssertionFailure() << "no landing came soon enough after its press to try a repeat";
    }
};

TEST_F(KeyboardSnap, HotKeysAndUrlCommandsMoveTheFocusedXterm) {
    // Another client holds Control+Alt+U before halvorin starts.
    OtherClient other(desktop->display());
    ASSERT_TRUE(other.grabKey('u', XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));

    ASSERT_NO_FATAL_FAILURE(startProgram());
    xcb_window_t term = focusedXterm("xterm", "80x24+300+200");

    // (1) Control+Alt+Left: the left half; again at once: the left two thirds.
    const Rect half(0, 0, kScreen.width() / 2, kScreen.height());
    const Rect twoThirds(0, 0, std::round(kScreen.width() * 2 / 3), kScreen.height());
    ASSERT_TRUE(onLeftHalfReadyToRepeat([&] { return bool(landsOn(term, half)); }));
    chord(probe().connection(), {kControlL, kAltL, kLeft});
    // Not fatal: the rest of the scenario still says what it finds.
    EXPECT_TRUE(landsOn(term, twoThirds)) << "the repeated press did not move on to two thirds";
    const auto tiled = probe().outerFrame(term);
    ASSERT_TRUE(tiled);

    // (2) URL commands handed to the running instance by a second launch.
    EXPECT_TRUE(program->command({"halvorin://maximize"}));
    EXPECT_TRUE(landsOn(term, kScreen));
    EXPECT_TRUE(program->command({"halvorin://undo"}));
    EXPECT_TRUE(frameBecomes(term, *tiled));

    // (3) Control+Alt+U goes to the client that holds it, and the xterm
    // stays. Then Control+Alt+Right, handled after it in order, moves the
    // xterm straight to the right half: no frame on the way is the top left.
    chord(probe().connection(), {kControlL, kAltL, 'u'});
    EXPECT_TRUE(other.waitForKeyPress(kXTimeout)) << "the grabbing client did not get Control+Alt+U";
    bool wentTopLeft = false;
    const Rect right(kScreen.width() / 2, 0, kScreen.width() / 2, kScreen.height());
    chord(probe().connection(), {kControlL, kAltL, kRight});
    EXPECT_TRUE(probe().waitFor(
        [&] {
            auto now = probe().outerFrame(term);
            if (now && now->minX() == 0 && now->minY() == 0 && now->height() < kScreen.height() * 3 / 4)
                wentTopLeft = true;
            return now && now->minX() != 0;
        },
        kXTimeout));
    EXPECT_FALSE(wentTopLeft) << "Control+Alt+U moved the xterm although another client holds it";
    EXPECT_TRUE(landsOn(term, right));
}

TEST_F(KeyboardSnap, ControlAltLeftTwiceCyclesAWindowWithoutResizeIncrements) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    // A plain window of the test's own takes any size (and, unlike xclock,
    // the focus).
    xcb_window_t plain = focusedPlainWindow(Rect(300, 200, 200, 200));
    ASSERT_FALSE(HasFailure());

    ASSERT_TRUE(onLeftHalfReadyToRepeat(
        [&] { return bool(frameBecomes(plain, Rect(0, 0, kScreen.width() / 2, kScreen.height()))); }));
    chord(probe().connection(), {kControlL, kAltL, kLeft});
    EXPECT_TRUE(landsOn(plain, Rect(0, 0, std::round(kScreen.width() * 2 / 3), kScreen.height())));
}

// The program keeps the active window from the window manager's
// announcements: each hot key must still move the window that has the focus
// when it is pressed, after the focus moves, after the focused window
// closes and after the desktop changes.
// openbox with two desktops and none of its own key bindings.
class KeyboardSnapOnTwoDesktops : public KeyboardSnap {
protected:
    void SetUp() override {
        m_config = ::testing::TempDir() + "halvorin-two-desktops-" + std::to_string(::getpid()) + ".xml";
        std::ofstream(m_config) << R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <desktops><number>2</number></desktops>
  <keyboard></keyboard>
  <mouse></mouse>
</openbox_config>
)";
        DesktopSetup setup;
        setup.withoutWindowManagerKeys = true;
        setup.windowManagerConfig = m_config;
        start(setup);
    }
    void TearDown() override {
        KeyboardSnap::TearDown();
        std::remove(m_config.c_str());
    }

private:
    std::string m_config;
};

TEST_F(KeyboardSnapOnTwoDesktops, EachHotKeyMovesTheWindowFocusedWhenItIsPressed) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    const auto pid = static_cast<std::uint32_t>(::getpid());
    auto plain = [&](int x) {
        xcb_window_t w = probe().createWindow(Rect(x, 200, 300, 300), pid, Size{50, 50});
        EXPECT_TRUE(probe().waitFor([&] { return probe().wmState(w) == 1u && probe().viewable(w); }, kXTimeout));
        return w;
    };
    xcb_window_t a = plain(100), b = plain(500), c = plain(900);
    probe().moveToDesktop(c, 1);
    ASSERT_TRUE(probe().waitFor([&] { return probe().cardinal(c, "_NET_WM_DESKTOP") == 1u; }, kXTimeout));

    const double w = kScreen.width(), h = kScreen.height();
    const Rect left(0, 0, w / 2, h), right(w / 2, 0, w / 2, h), top(0, 0, w, h / 2);
    struct Step {
        const char* what;
        std::function<void()> before; // what changes on the desktop first
        xcb_window_t focus;           // then activated, and seen active
        std::uint32_t key;            // Control+Alt+key
        Rect landing;
        std::vector<xcb_window_t> untouched;
    };
    const std::vector<Step> steps = {
        {"the first window focused", [] {}, a, keysym::kLeft, left, {b}},
        {"the focus moved to the second", [] {}, b, keysym::kRight, right, {a}},
        {"the second closed", [&] { probe().destroy(b); }, a, keysym::kUp, top, {}},
        {"the other desktop shown",
         [&] {
             probe().switchToDesktop(1);
             ASSERT_TRUE(probe().waitFor([&] { return probe().cardinal(probe().root(), "_NET_CURRENT_DESKTOP") == 1u; },
                                         kXTimeout));
         },
         c,
         keysym::kLeft,
         left,
         {a}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_NO_FATAL_FAILURE(step.before());
        std::vector<std::pair<xcb_window_t, std::optional<Rect>>> kept;
        for (xcb_window_t other : step.untouched) kept.emplace_back(other, probe().outerFrame(other));
        probe().activate(step.focus);
        ASSERT_TRUE(probe().waitFor([&] { return probe().activeWindow() == step.focus; }, kXTimeout));
        chord(probe().connection(), {keysym::kControlL, keysym::kAltL, step.key});
        EXPECT_TRUE(frameBecomes(step.focus, step.landing));
        for (const auto& [other, frame] : kept) EXPECT_EQ(probe().outerFrame(other), frame);
    }
}

} // namespace
} // namespace halvorin::e2e
