// Saved layouts and launch rules with what real desktops run, in the real
// program on openbox and xfwm4: two xterms of one application (a process
// each) snapped left and right, their divider dragged and double-clicked,
// and a third application's window, saved; swapped, restacked and one xterm
// closed, then restored: each window on its saved frame, the closed xterm
// started again, the saved stacking order, round after round. And two
// applications with launch rules started together, one slow to start and
// one that takes its size after the window manager answered: each on its
// half. HALVORIN_E2E_ROUNDS sets how many rounds each test runs (2 when unset).
#include "e2e/support/DesktopFixture.h"
#include "e2e/support/Tiles.h"

#include <xcb/xtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <set>

namespace halvorin::e2e {
namespace {

constexpr const char* kTermId = "org.example.TestTerm";
constexpr const char* kOtherId = "org.example.TestOther";

int rounds() {
    const char* text = std::getenv("HALVORIN_E2E_ROUNDS");
    const int n = text ? std::atoi(text) : 0;
    return n > 0 ? n : 2;
}

class LayoutRestoreE2E : public DesktopFixture, public ::testing::TestWithParam<WindowManagerKind> {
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

    // The program with the two test applications installed and `settings`.
    void startWithApplications(const std::string& settings = RealProgram::kDefaultSettings) {
        ASSERT_TRUE(desktop) << "the desktop did not start";
        program = std::make_unique<RealProgram>(*desktop, settings);
        program->xdg().installApplication(kTermId, "Name=Test Term\n"
                                                   "Exec=xterm -class TestTerm -T launched -geometry 40x10+30+30\n"
                                                   "StartupWMClass=TestTerm\n");
        program->xdg().installApplication(kOtherId, "Name=Test Other\n"
                                                    "Exec=xterm -class TestOther -T other -geometry 40x10+30+30\n"
                                                    "StartupWMClass=TestOther\n");
        program->xdg().installApplication("org.example.TestSlow", "Name=Test Slow\n"
                                                                  "Exec=xterm -class TestSlow\n"
                                                                  "StartupWMClass=TestSlow\n");
        program->xdg().installApplication("org.example.TestDemo", "Name=Test Demo\n"
                                                                  "Exec=gtk3-demo\n"
                                                                  "StartupWMClass=gtk3-demo\n");
        ASSERT_TRUE(program->start());
    }

    // An xterm of `wmClass` titled `title`, focused and snapped to `action`
    // by a URL command.
    xcb_window_t snappedXterm(const std::string& title, const std::string& action, const Rect& tile) {
        xcb_window_t w = desktop->launch({"xterm", "-class", "TestTerm", "-T", title, "-geometry", "60x20+300+300"});
        EXPECT_TRUE(focus(w));
        EXPECT_TRUE(program->command({"halvorin://" + action}));
        EXPECT_TRUE(landsOn(probe(), w, tile, kXTimeout));
        return w;
    }
    void moveTo(double x, double y) {
        xcb_test_fake_input(probe().connection(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, probe().root(),
                            static_cast<std::int16_t>(std::lround(x)), static_cast<std::int16_t>(std::lround(y)), 0);
        probe().sync();
    }
    void button(bool down) {
        xcb_test_fake_input(probe().connection(), down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME,
                            XCB_WINDOW_NONE, 0, 0, 0);
        probe().sync();
    }
    // The divider handle: the program's panel 26 (or 27) pixels wide.
    std::optional<XProbe::Overlay> handle() {
        for (const auto& overlay : probe().overlays())
            if (overlay.pid == static_cast<std::uint32_t>(program->pid()) &&
                (overlay.frame.width() == 26 || overlay.frame.width() == 27) && overlay.frame.height() > 100)
                return overlay;
        return std::nullopt;
    }
    // Comes onto the seam at x until the handle shows (the program groups
    // the pair once it has seen both land).
    ::testing::AssertionResult handleComesAt(double x, double y) {
        const auto deadline = std::chrono::steady_clock::now() + kXTimeout;
        do {
            moveTo(x - 60, y);
            moveTo(x - 30, y + 5);
            moveTo(x, y + 10);
            if (probe().waitFor([&] { return handle().has_value(); }, std::chrono::seconds(1)))
                return ::testing::AssertionSuccess();
        } while (std::chrono::steady_clock::now() < deadline);
        return ::testing::AssertionFailure() << "no handle on the seam at " << x << "\n" << probe().describe();
    }
    // Drags the handle 150 pixels right, then double-clicks it.
    void useHandle(xcb_window_t left, xcb_window_t right) {
        const Rect l0 = *probe().outerFrame(left);
        const Rect r0 = *probe().outerFrame(right);
        const double seam = (l0.maxX() + r0.minX()) / 2;
        ASSERT_TRUE(handleComesAt(seam, 300));
        const double y = handle()->frame.minY() + 60;
        moveTo(seam, y);
        button(true);
        // A few pixels at a time until the handle follows, then on.
        double at = seam;
        for (int i = 0; i < 40; ++i) {
            at = seam + (i % 2 == 0 ? 3 : 6);
            moveTo(at, y);
            if (probe().waitFor([&] { return handle() && std::abs(handle()->frame.midX() - seam) >= 2; },
                                std::chrono::milliseconds(250)))
                break;
        }
        for (double x = at + 15; x < seam + 150; x += 15) moveTo(x, y);
        moveTo(seam + 150, y);
        button(false);
        ASSERT_TRUE(probe().waitFor(
            [&] {
                auto r = probe().outerFrame(right);
                return r && std::abs(r->minX() - (r0.minX() + 150)) <= 1;
            },
            kXTimeout))
            << probe().describe();
        ASSERT_TRUE(probe().waitFor([&] { return handle() && std::abs(handle()->frame.midX() - (seam + 150)) <= 1; },
                                    kXTimeout));
        moveTo(seam + 150, y + 10);
        button(true);
        button(false);
        button(true);
        button(false);
        const Size inc = resizeIncrement(probe().connection(), left);
        ASSERT_TRUE(probe().waitFor(
            [&] {
                auto l = probe().outerFrame(left);
                auto r = probe().outerFrame(right);
                return l && r && std::abs(l->width() - r->width()) <= inc.width + 1 && r->minX() < r0.minX() + 100;
            },
            kXTimeout))
            << probe().describe();
        moveTo(50, 950);
    }

    std::set<xcb_window_t> clients() {
        auto list = probe().clientList();
        return {list.begin(), list.end()};
    }
    std::optional<xcb_window_t> newClient(const std::set<xcb_window_t>& before) {
        for (xcb_window_t w : probe().clientList())
            if (!before.count(w) && probe().viewable(w)) return w;
        return std::nullopt;
    }
    // `windows` in the server's stacking order, front first.
    std::vector<xcb_window_t> stacked(const std::vector<xcb_window_t>& windows) {
        std::vector<xcb_window_t> out;
        for (xcb_window_t w : probe().stackingFrontToBack())
            if (std::find(windows.begin(), windows.end(), w) != windows.end()) out.push_back(w);
        return out;
    }
    // Focuses `window` and sees that it stays focused: a restore that has
    // placed every window may still be raising them in the saved order,
    // its last step activating the saved front window, and that may come
    // after the focus asked for here.
    ::testing::AssertionResult focusStays(xcb_window_t window) {
        probe().watch(window);
        const auto deadline = std::chrono::steady_clock::now() + kXTimeout;
        do {
            probe().activate(window);
            if (probe().waitFor([&] { return probe().activeWindow() == window; }, std::chrono::seconds(2)) &&
                !probe().waitFor([&] { return probe().activeWindow() != window; }, std::chrono::milliseconds(500)))
                return ::testing::AssertionSuccess();
        } while (std::chrono::steady_clock::now() < deadline);
        return ::testing::AssertionFailure() << "window " << window << " does not stay focused\n" << probe().describe();
    }
    void close(xcb_window_t window) {
        const auto pid = probe().cardinal(window, "_NET_WM_PID");
        ASSERT_TRUE(pid);
        ::kill(static_cast<pid_t>(*pid), SIGTERM);
        ASSERT_TRUE(probe().waitFor([&] { return !clients().count(window); }, kXTimeout));
    }
};

TEST_P(LayoutRestoreE2E, TwoXtermsAndAThirdApplicationComeBackToTheSavedLayoutRoundAfterRound) {
    ASSERT_NO_FATAL_FAILURE(startWithApplications());
    xcb_window_t alpha = snappedXterm("alpha", "leftHalf", kLeftHalf);
    xcb_window_t bravo = snappedXterm("bravo", "rightHalf", kRightHalf);
    ASSERT_FALSE(HasFailure());
    ASSERT_NO_FATAL_FAILURE(useHandle(alpha, bravo));
    const xcb_window_t other = desktop->launch(
        {"xterm", "-class", "TestOther", "-T", "other", "-geometry", "50x12+500+300"});
    ASSERT_TRUE(focus(other));

    ASSERT_TRUE(program->command({"halvorin://save-layout/Pair"}));
    const Rect alphaSaved = *probe().outerFrame(alpha);
    const Rect bravoSaved = *probe().outerFrame(bravo);
    const Rect otherSaved = *probe().outerFrame(other);
    // Saved front to back, with the positions of the three.
    const std::vector<xcb_window_t> savedOrder = stacked({alpha, bravo, other});
    ASSERT_EQ(savedOrder.size(), 3u);

    for (int round = 1; round <= rounds(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Swapped, moved, restacked, and the right-hand xterm closed.
        probe().moveResize(alpha, bravoSaved);
        probe().moveResize(bravo, alphaSaved);
        probe().moveResize(other, Rect(100, 600, 500, 300));
        ASSERT_TRUE(probe().waitFor([&] { return probe().outerFrame(alpha) != alphaSaved; }, kXTimeout));
        ASSERT_TRUE(focusStays(alpha));
        ASSERT_NO_FATAL_FAILURE(close(bravo));
        const auto before = clients();

        ASSERT_TRUE(program->command({"halvorin://layout/Pair"}));
        std::optional<xcb_window_t> fresh;
        ASSERT_TRUE(probe().waitFor([&] { return (fresh = newClient(before)).has_value(); }, kXTimeout))
            << "the closed xterm was not started again\n"
            << program->log();
        probe().watch(*fresh);
        EXPECT_TRUE(frameBecomes(alpha, alphaSaved));
        EXPECT_TRUE(frameBecomes(*fresh, bravoSaved));
        EXPECT_TRUE(frameBecomes(other, otherSaved));
        std::vector<xcb_window_t> expected = savedOrder;
        std::replace(expected.begin(), expected.end(), bravo, *fresh);
        EXPECT_TRUE(probe().waitFor(
            [&] {
                return stacked({alpha, *fresh, other}) == expected;
            },
            kXTimeout))
            << "not in the saved stacking order";
        EXPECT_TRUE(probe().waitFor([&] { return probe().activeWindow() == expected.front(); }, kXTimeout))
            << "the window in front when saved is not the active one";
        if (HasFailure()) return;
        bravo = *fresh;
    }
}

TEST_P(LayoutRestoreE2E, TwoRuledApplicationsStartedTogetherEndOnTheirHalves) {
    ASSERT_NO_FATAL_FAILURE(startWithApplications(
        "{\"animate\": false, \"welcomed\": true, \"macTilingAsked\": true, "
        "\"appRules\": {\"org.example.TestSlow\": \"leftHalf\", \"org.example.TestDemo\": \"rightHalf\"}}\n"));
    for (int round = 1; round <= rounds(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const auto before = clients();
        // Started together: the demo at once, the xterm 1.5 s later (the
        // launch returns with the xterm's window).
        const xcb_window_t slow = desktop->launch(
            {"sh", "-c", "gtk3-demo >/dev/null 2>&1 & sleep 1.5; exec xterm -class TestSlow -geometry 50x12+500+400"});
        std::optional<xcb_window_t> demo;
        ASSERT_TRUE(probe().waitFor(
            [&] {
                for (xcb_window_t w : probe().clientList())
                    if (!before.count(w) && w != slow && probe().viewable(w)) demo = w;
                return demo.has_value();
            },
            kXTimeout))
            << "the demo never showed\n"
            << probe().describe();
        probe().watch(*demo);
        EXPECT_TRUE(landsOn(probe(), slow, kLeftHalf, kXTimeout));
        EXPECT_TRUE(landsOn(probe(), *demo, kRightHalf, kXTimeout));
        // And stays there once the rules' checks are over.
        probe().waitFor([] { return false; }, std::chrono::milliseconds(1500));
        EXPECT_TRUE(landsOn(probe(), slow, kLeftHalf, std::chrono::milliseconds(100)));
        EXPECT_TRUE(landsOn(probe(), *demo, kRightHalf, std::chrono::milliseconds(100)));
        if (HasFailure()) return;
        const auto demoPid = probe().cardinal(*demo, "_NET_WM_PID");
        if (demoPid) ::kill(static_cast<pid_t>(*demoPid), SIGTERM);
        desktop->kill(slow);
        ASSERT_TRUE(probe().waitFor([&] { return clients() == before; }, kXTimeout));
    }
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, LayoutRestoreE2E,
                         ::testing::Values(WindowManagerKind::openbox, WindowManagerKind::xfwm4), windowManagerName);

} // namespace
} // namespace halvorin::e2e
