// How long a window command takes right after another, against the same
// command after a pause, on a real X server with 30 windows (snap groups
// on, animation off): each round sends an xclock to the left half from its
// start frame once the desktop is quiet, then at once to the right half.
// Each is timed from WindowManager::perform to the window's final frame as
// another connection sees it, and the main thread's time inside perform is
// timed apart (what a key pressed meanwhile waits for). Then the two
// listings the landing's regrouping makes are timed alone: the running
// applications, and the visible windows built on them.
//
//   bench_e2e_move_burst [rounds] [openbox|xfwm4]    (default 30, openbox)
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

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace halvorin;
using namespace std::chrono_literals;
using bench::Clock;

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    const bool xfwm4 = argc > 2 && std::strcmp(argv[2], "xfwm4") == 0;
    test::qtApp();
    e2e::TestDesktop desktop({xfwm4 ? e2e::WindowManagerKind::xfwm4 : e2e::WindowManagerKind::openbox, false});
    platform::install(&desktop.platform());
    Prefs::registerDefaults();
    platform::defaults().set(Prefs::key::kAnimate, false);
    e2e::XProbe& probe = desktop.probe();
    // 29 others spread over the screen, then the one that moves.
    for (int i = 0; i < 29; ++i)
        desktop.launch({"xclock", "-geometry",
                        "160x120+" + std::to_string(40 + (i % 6) * 250) + "+" + std::to_string(40 + (i / 6) * 180)});
    const xcb_window_t clock = desktop.launch({"xclock", "-geometry", "300x300+600+350"});
    const pid_t pid = desktop.pidOf(clock);
    const AXWindowRef window = AXWindow::make({platform::AXElement::Kind::window, pid, clock, 0}, pid);

    const Rect start(600, 350, 320, 330);
    const Rect screen(0, 0, 1600, 1000);
    const Rect left = *Geometry::rect(WindowAction::leftHalf, screen, Rect::zero(), 0);
    const Rect right = *Geometry::rect(WindowAction::rightHalf, screen, Rect::zero(), 0);
    auto reaches = [&](const Rect& frame) {
        if (!probe.waitFor([&] { return probe.outerFrame(clock) == frame; }, 5s)) {
            std::fprintf(stderr, "bench_e2e_move_burst: the window did not reach its frame\n");
            std::exit(1);
        }
    };
    // Lets the program take in what the server announced, as its event loop would.
    auto drain = [](std::chrono::milliseconds d) {
        const auto until = Clock::now() + d;
        while (Clock::now() < until) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(1ms);
        }
    };

    std::vector<double> paused, paused_main, after, after_main;
    for (int i = 0; i < rounds; ++i) {
        probe.moveResize(clock, start);
        reaches(start);
        resetSharedInstances();
        WindowList::reset();
        drain(300ms);

        auto t0 = Clock::now();
        WindowManager::shared().perform(WindowAction::leftHalf, window);
        paused_main.push_back(bench::millisecondsSince(t0));
        reaches(left);
        paused.push_back(bench::millisecondsSince(t0));

        t0 = Clock::now();
        WindowManager::shared().perform(WindowAction::rightHalf, window);
        after_main.push_back(bench::millisecondsSince(t0));
        reaches(right);
        after.push_back(bench::millisecondsSince(t0));
    }
    const double p = bench::median(paused), a = bench::median(after);
    std::printf("%s, 30 windows, %d rounds, medians (ms): after a pause %.2f (main thread %.2f), right after a move "
                "%.2f (main thread %.2f); ratio %.2f\n",
                xfwm4 ? "xfwm4" : "openbox", rounds, p, bench::median(paused_main), a, bench::median(after_main),
                p > 0 ? a / p : 0);
    std::vector<double> apps, visible;
    for (int i = 0; i < 50; ++i) {
        auto t0 = Clock::now();
        const auto running = platform::workspace().runningApplications();
        apps.push_back(bench::millisecondsSince(t0));
        t0 = Clock::now();
        const auto windows = AXWindow::allVisible();
        visible.push_back(bench::millisecondsSince(t0));
        if (running.empty() || windows.size() < 30) {
            std::fprintf(stderr, "bench_e2e_move_burst: %zu applications, %zu visible windows\n", running.size(),
                         windows.size());
            return 1;
        }
    }
    std::printf("running applications %.3f ms, visible windows %.3f ms (medians of 50)\n", bench::median(apps),
                bench::median(visible));
    resetSharedInstances();
    WindowList::reset();
    platform::install(nullptr);
    return 0;
}
