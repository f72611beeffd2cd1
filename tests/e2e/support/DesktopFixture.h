// The end-to-end fixture: a private desktop per test with the X11 platform
// installed, the setting defaults registered and animation off, and the
// engine's shared state fresh; and, for the tests that start it, the real
// program, whose clean end on SIGTERM every such test checks.
#pragma once

#include "e2e/support/RealProgram.h"
#include "e2e/support/TestDesktop.h"
#include "engine/AXWindow.h"
#include "engine/Prefs.h"
#include "engine/SharedInstance.h"
#include "engine/WindowList.h"
#include "platform/Platform.h"
#include "support/QtTestApp.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

namespace halvorin::e2e {

using namespace std::chrono_literals;

// How long a test waits for the X server to show what it expects. Waits end
// as soon as it shows; the bound is generous because the programs run with
// sanitizers, beside other tests, on machines that may be busy.
inline constexpr auto kXTimeout = 15s;

// The default desktop's one screen (a 1600x1000 Xvfb with no panel, all of
// it usable) and its halves.
inline const Rect kScreen(0, 0, 1600, 1000);
inline const Rect kLeftHalf(0, 0, 800, 1000);
inline const Rect kRightHalf(800, 0, 800, 1000);

class DesktopFixture {
protected:
    void start(const DesktopSetup& setup) {
        test::qtApp();
        resetSharedInstances();
        WindowList::reset();
        try {
            desktop = std::make_unique<TestDesktop>(setup);
        } catch (const std::exception& e) {
            FAIL() << "the test desktop did not start: " << e.what();
        }
        platform::install(&desktop->platform());
        Prefs::registerDefaults();
        platform::defaults().set(Prefs::key::kAnimate, false);
    }

    // Ends the test: the real program (when started) must end cleanly on
    // SIGTERM, the platform must still answer; on failure the logs print.
    void stop(bool failed = false) {
        if (program) {
            EXPECT_TRUE(program->stop());
            if (failed || ::testing::Test::HasFailure()) std::cerr << program->diagnostics();
            program.reset();
        }
        if (!desktop) return;
        failed = failed || ::testing::Test::HasFailure();
        // The program is still in one piece and its connection works.
        desktop->platform().sync();
        EXPECT_FALSE(platform::screens().screens().empty());
        if (failed) std::cerr << desktop->diagnostics();
        // Shared instances may hold timers on this platform's queue.
        resetSharedInstances();
        WindowList::reset();
        platform::install(nullptr);
        desktop.reset();
    }

    XProbe& probe() { return desktop->probe(); }

    // Starts the real program on the desktop with `settings` and waits
    // until it is ready (use with ASSERT_NO_FATAL_FAILURE).
    void startProgram(const std::string& settings = RealProgram::kDefaultSettings) {
        ASSERT_TRUE(desktop) << "the desktop did not start";
        program = std::make_unique<RealProgram>(*desktop, settings);
        ASSERT_TRUE(program->start());
    }

    // The program's window handle for a client window.
    AXWindowRef windowFor(xcb_window_t window) {
        platform::AXElement element{platform::AXElement::Kind::window, desktop->pidOf(window), window, 0};
        return AXWindow::make(element, desktop->pidOf(window));
    }

    // Asks the window manager to focus `window` and waits until it is the
    // active window. Watches it too, so that later waits wake for its changes.
    ::testing::AssertionResult focus(xcb_window_t window) {
        probe().watch(window);
        probe().activate(window);
        if (probe().waitFor([&] { return probe().activeWindow() == window; }, kXTimeout))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "window " << window << " never became the active window\n"
                                             << probe().describe();
    }

    // An xterm titled `title` at `geometry` (character cells and root
    // pixels, as xterm takes it), managed by the window manager and focused.
    xcb_window_t focusedXterm(const std::string& title, const std::string& geometry = "60x20+300+300") {
        xcb_window_t term = desktop->launch({"xterm", "-T", title, "-geometry", geometry});
        EXPECT_TRUE(focus(term));
        return term;
    }

    // A window of the test's own at `frame`, managed, shown and focused: it
    // takes any size (no resize increments) and, unlike xclock, the focus.
    xcb_window_t focusedPlainWindow(const Rect& frame) {
        xcb_window_t plain = probe().createWindow(frame, static_cast<std::uint32_t>(::getpid()), Size{50, 50});
        EXPECT_TRUE(
            probe().waitFor([&] { return probe().wmState(plain) == 1u && probe().viewable(plain); }, kXTimeout));
        EXPECT_TRUE(focus(plain));
        return plain;
    }

    // Waits until the X server shows `window`'s outer frame at `expected`
    // (root pixels); the failure says where it is instead.
    ::testing::AssertionResult frameBecomes(xcb_window_t window, const Rect& expected) {
        std::optional<Rect> seen;
        bool ok = probe().waitFor([&] { return (seen = probe().outerFrame(window)) == expected; }, kXTimeout);
        if (ok) return ::testing::AssertionSuccess();
        auto failure = ::testing::AssertionFailure() << "expected the frame " << expected << ", the X server shows ";
        if (seen) return failure << *seen;
        return failure << "no window";
    }

    // The program's shown panel (a mapped override-redirect window of its
    // process) whose frame `fits`.
    std::optional<Rect> programPanel(const std::function<bool(const Rect&)>& fits) {
        for (const auto& overlay : probe().overlays())
            if (overlay.pid == static_cast<std::uint32_t>(program->pid()) && fits(overlay.frame)) return overlay.frame;
        return std::nullopt;
    }
    // The frames of all of them, for a failure message.
    std::string programPanels() {
        std::ostringstream out;
        programPanel([&](const Rect& r) {
            out << " " << r;
            return false;
        });
        return out.str().empty() ? " none" : out.str();
    }

    std::unique_ptr<TestDesktop> desktop;
    std::unique_ptr<RealProgram> program;
};

// Each test runs once with each window manager.
class WithEachWindowManager : public DesktopFixture, public ::testing::TestWithParam<WindowManagerKind> {
protected:
    void SetUp() override { start({GetParam(), false}); }
    void TearDown() override { stop(HasFailure()); }
};

// One desktop on openbox without its key bindings (its defaults take
// Control+Alt+arrows), for the program's own hot keys.
class WithoutWindowManagerKeys : public DesktopFixture, public ::testing::Test {
protected:
    void SetUp() override {
        DesktopSetup setup;
        setup.withoutWindowManagerKeys = true;
        start(setup);
    }
    void TearDown() override { stop(HasFailure()); }
};

inline std::string windowManagerName(const ::testing::TestParamInfo<WindowManagerKind>& info) {
    return nameOf(info.param);
}

} // namespace halvorin::e2e
