// The shape the window-command benchmarks share: one xclock on a fresh
// desktop per window manager; each round puts it at a start frame, times
// the program's way of sending it to the left half until the server shows
// it there, then times the window manager's own move of it to the same
// frame (_NET_MOVERESIZE_WINDOW from another connection). The two alternate
// in one run on one server, and the medians print as a ratio.
#pragma once

#include "bench/e2e/BenchTiming.h"
#include "core/Geometry.h"
#include "e2e/support/TestDesktop.h"
#include "engine/AXWindow.h"
#include "engine/Prefs.h"
#include "engine/SharedInstance.h"
#include "engine/WindowList.h"
#include "platform/Platform.h"
#include "support/QtTestApp.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace halvorin::bench {

struct ClockDesktop {
    e2e::TestDesktop& desktop;
    xcb_window_t clock;
    AXWindowRef window;
};

// What a benchmark does once per desktop: returns the timed action.
using PrepareAction = std::function<std::function<void()>(ClockDesktop&)>;

struct OwnMoveResult {
    std::vector<double> program, windowManager;
};

inline OwnMoveResult measureAgainstOwnMove(const std::string& name, e2e::WindowManagerKind wm, int iterations,
                                           const PrepareAction& prepare) {
    using namespace std::chrono_literals;
    e2e::TestDesktop desktop({wm, false});
    platform::install(&desktop.platform());
    Prefs::registerDefaults();
    platform::defaults().set(Prefs::key::kAnimate, false);
    e2e::XProbe& probe = desktop.probe();
    const xcb_window_t clock = desktop.launch({"xclock", "-geometry", "300x300+200+150"});
    const pid_t pid = desktop.pidOf(clock);
    ClockDesktop setup{desktop, clock, AXWindow::make({platform::AXElement::Kind::window, pid, clock, 0}, pid)};
    const std::function<void()> act = prepare(setup);

    const Rect start(200, 150, 320, 330);
    const Rect target = *Geometry::rect(WindowAction::leftHalf, Rect(0, 0, 1600, 1000), Rect::zero(), 0);
    auto reaches = [&](const Rect& frame) {
        if (!probe.waitFor([&] { return probe.outerFrame(clock) == frame; }, 5s)) {
            std::fprintf(stderr, "%s: the window did not reach its frame\n", name.c_str());
            std::exit(1);
        }
    };

    OwnMoveResult result;
    for (int i = 0; i < iterations; ++i) {
        probe.moveResize(clock, start);
        reaches(start);
        // A fresh manager, so that no command counts as a repeat of the last.
        resetSharedInstances();
        WindowList::reset();
        auto t0 = Clock::now();
        act();
        reaches(target);
        result.program.push_back(millisecondsSince(t0));

        probe.moveResize(clock, start);
        reaches(start);
        t0 = Clock::now();
        probe.moveResize(clock, target);
        reaches(target);
        result.windowManager.push_back(millisecondsSince(t0));
    }
    resetSharedInstances();
    WindowList::reset();
    platform::install(nullptr);
    return result;
}

// The whole benchmark: `[iterations]` (default 40) rounds on openbox and on
// xfwm4, one line each; `column` names the program's figure and `noun` what
// a round does.
inline int runAgainstOwnMove(int argc, char** argv, const std::string& column, const std::string& noun,
                             const PrepareAction& prepare) {
    const int iterations = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
    test::qtApp();
    std::printf("%-8s %10s %14s %8s   (medians of %d %s each, ms)\n", "wm", column.c_str(), "wm's own move", "ratio",
                iterations, noun.c_str());
    for (auto wm : {e2e::WindowManagerKind::openbox, e2e::WindowManagerKind::xfwm4}) {
        OwnMoveResult r = measureAgainstOwnMove(argv[0], wm, iterations, prepare);
        const double program = median(r.program), own = median(r.windowManager);
        std::printf("%-8s %10.2f %14.2f %8.2f\n", e2e::nameOf(wm).c_str(), program, own, own > 0 ? program / own : 0);
    }
    return 0;
}

} // namespace halvorin::bench
