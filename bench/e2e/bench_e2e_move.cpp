// How long a window command takes on a real X server, from
// WindowManager::perform(leftHalf) (animation off) to the window's final
// ConfigureNotify, beside the lower bound of the same work: the window
// manager's own move of the same window to the same frame, asked for from
// another connection. The two alternate in one run on one server.
//
//   bench_e2e_move [iterations]      (default 40, per window manager)
#include "bench/e2e/BenchTiming.h"
#include "core/Geometry.h"
#include "e2e/support/TestDesktop.h"
#include "engine/AXWindow.h"
#include "engine/Prefs.h"
#include "engine/SharedInstance.h"
#include "engine/WindowList.h"
#include "engine/WindowManager.h"
#include "platform/Platform.h"
#include "support/QtTestApp.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace halvorin;
using namespace std::chrono_literals;

namespace {

using bench::Clock;
using bench::median;
using bench::milliseconds;
using bench::millisecondsSince;

struct Result {
    std::vector<double> program, windowManager;
};

Result measure(e2e::WindowManagerKind wm, int iterations) {
    e2e::TestDesktop desktop({wm, false});
    platform::install(&desktop.platform());
    Prefs::registerDefaults();
    platform::defaults().set(Prefs::key::kAnimate, false);
    e2e::XProbe& probe = desktop.probe();
    const xcb_window_t clock = desktop.launch({"xclock", "-geometry", "300x300+200+150"});
    const pid_t pid = desktop.pidOf(clock);
    AXWindowRef window = AXWindow::make({platform::AXElement::Kind::window, pid, clock, 0}, pid);

    const Rect start(200, 150, 320, 330);
    const Rect target = *Geometry::rect(WindowAction::leftHalf, Rect(0, 0, 1600, 1000), Rect::zero(), 0);
    auto reaches = [&](const Rect& frame) {
        if (!probe.waitFor([&] { return probe.outerFrame(clock) == frame; }, 5s)) {
            std::fprintf(stderr, "bench_e2e_move: the window did not reach its frame\n");
            std::exit(1);
        }
    };

    Result result;
    for (int i = 0; i < iterations; ++i) {
        probe.moveResize(clock, start);
        reaches(start);
        // A fresh manager, so that no press counts as a repeat of the last.
        resetSharedInstances();
        WindowList::reset();
        auto t0 = Clock::now();
        WindowManager::shared().perform(WindowAction::leftHalf, window);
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

} // namespace

int main(int argc, char** argv) {
    const int iterations = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
    test::qtApp();
    std::printf("%-8s %10s %14s %8s   (medians of %d moves each, ms)\n", "wm", "perform", "wm's own move", "ratio",
                iterations);
    for (auto wm : {e2e::WindowManagerKind::openbox, e2e::WindowManagerKind::xfwm4}) {
        Result r = measure(wm, iterations);
        const double program = median(r.program), own = median(r.windowManager);
        std::printf("%-8s %10.2f %14.2f %8.2f\n", e2e::nameOf(wm).c_str(), program, own, own > 0 ? program / own : 0);
    }
    return 0;
}
