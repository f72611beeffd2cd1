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

#include <chrono>
#include <iostream>
#include <memory>

namespace halvorin::e2e {

using namespace std::chrono_literals;

// How long a test waits for the X server to show what it expects. Waits end
// as soon as it shows; the bound is generous because the programs run with
// sanitizers, beside other tests, on machines that may be busy.
inline constexpr auto kXTimeout = 15s;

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

    std::unique_ptr<TestDesktop> desktop;
    std::unique_ptr<RealProgram> program;
};

// Each test runs once with each window manager.
class WithEachWindowManager : public DesktopFixture, public ::testing::TestWithParam<WindowManagerKind> {
protected:
    void SetUp() override { start({GetParam(), false}); }
    void TearDown() override { stop(HasFailure()); }
};

inline std::string windowManagerName(const ::testing::TestParamInfo<WindowManagerKind>& info) {
    return nameOf(info.param);
}

} // namespace halvorin::e2e
