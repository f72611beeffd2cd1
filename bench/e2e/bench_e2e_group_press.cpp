// The CPU a keyboard snap costs with snap groups on against off, on a real
// X server with many client windows (animation off): each round sends one
// xclock to a half, where it lands beside a partner on the other half, and
// takes the process's CPU time over the command, its landing and its
// regrouping included. Rounds take turns with the setting on and off, in
// one run. Then the landing's regrouping is timed alone, beside the
// listings it could make (the window server's list, the visible windows).
//
//   bench_e2e_group_press [windows] [rounds] [openbox|xfwm4]   (default 30, 20, openbox)
//
// Xvfb takes 256 clients; with the window manager's and the program's own
// connections about 240 windows fit.
#include "bench/e2e/BenchTiming.h"
#include "core/Geometry.h"
#include "e2e/support/TestDesktop.h"
#include "engine/AXWindow.h"
#include "engine/Prefs.h"
#include "engine/SharedInstance.h"
#include "engine/SnapGroups.h"
#include "engine/WindowList.h"
#include "engine/WindowManager.h"
#include "platform/Platform.h"
#include "support/QtTestApp.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

using namespace halvorin;
using namespace std::chrono_literals;
using bench::Clock;

namespace {

double processCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::max(3, std::atoi(argv[1])) : 30;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    const bool xfwm4 = argc > 3 && std::strcmp(argv[3], "xfwm4") == 0;
    test::qtApp();
    e2e::TestDesktop desktop({xfwm4 ? e2e::WindowManagerKind::xfwm4 : e2e::WindowManagerKind::openbox, false});
    platform::install(&desktop.platform());
    Prefs::registerDefaults();
    platform::defaults().set(Prefs::key::kAnimate, false);
    e2e::XProbe& probe = desktop.probe();
    // The others small, spread over the screen and overlapping, as a busy
    // desktop's are; then the partner on the right half and the one that moves.
    for (int i = 0; i < count - 2; ++i)
        desktop.launch({"xclock", "-geometry",
                        "160x120+" + std::to_string(40 + (i * 97) % 1300) + "+" + std::to_string(40 + (i * 53) % 760)});
    const Rect screen(0, 0, 1600, 1000);
    const Rect left = *Geometry::rect(WindowAction::leftHalf, screen, Rect::zero(), 0);
    const Rect right = *Geometry::rect(WindowAction::rightHalf, screen, Rect::zero(), 0);
    const xcb_window_t partner = desktop.launch({"xclock"});
    const xcb_window_t clock = desktop.launch({"xclock", "-geometry", "300x300+600+350"});
    const pid_t pid = desktop.pidOf(clock);
    const AXWindowRef window = AXWindow::make({platform::AXElement::Kind::window, pid, clock, 0}, pid);
    const Rect start(600, 350, 320, 330);
    auto reaches = [&](xcb_window_t w, const Rect& frame) {
        if (!probe.waitFor([&] { return probe.outerFrame(w) == frame; }, 5s)) {
            std::fprintf(stderr, "bench_e2e_group_press: a window did not reach its frame\n");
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
    probe.moveResize(partner, right);
    reaches(partner, right);

    std::vector<double> on, off;
    for (int i = 0; i < 2 * rounds; ++i) {
        const bool groups = i % 2 == 0;
        probe.moveResize(clock, start);
        reaches(clock, start);
        resetSharedInstances();
        WindowList::reset();
        platform::defaults().set(Prefs::key::kSnapGroups, groups);
        drain(200ms);
        const double cpu = processCpuMs();
        WindowManager::shared().perform(WindowAction::leftHalf, window);
        drain(0ms);
        (groups ? on : off).push_back(processCpuMs() - cpu);
        reaches(clock, left);
        if (groups && SnapGroups::shared().groups.empty()) {
            std::fprintf(stderr, "bench_e2e_group_press: the landing formed no group\n");
            return 1;
        }
    }
    const double a = bench::median(on), b = bench::median(off);
    std::printf("%s, %d windows, %d rounds each: CPU per press (ms, medians) groups on %.2f, off %.2f; ratio %.2f\n",
                xfwm4 ? "xfwm4" : "openbox", count, rounds, a, b, b > 0 ? a / b : 0);

    // The regrouping alone, the window where it landed, beside the listings.
    platform::defaults().set(Prefs::key::kSnapGroups, true);
    struct Timed {
        std::vector<double> wall, cpu;
    } regroup, list, visible;
    auto timed = [](Timed& into, const auto& what) {
        const double cpu = processCpuMs();
        const auto t0 = Clock::now();
        what();
        into.wall.push_back(bench::millisecondsSince(t0));
        into.cpu.push_back(processCpuMs() - cpu);
    };
    for (int i = 0; i < 30; ++i) {
        drain(5ms);
        timed(regroup, [&] { SnapGroups::shared().autoGroup(window); });
        timed(list, [] { (void)platform::windowServer().onScreenWindows(); });
        timed(visible, [] { (void)AXWindow::allVisible(); });
    }
    auto show = [](const char* what, const Timed& t) {
        std::printf("  %s: %.3f ms, CPU %.3f ms\n", what, bench::median(t.wall), bench::median(t.cpu));
    };
    std::printf("alone, the window where it landed (medians of 30):\n");
    show("regrouping", regroup);
    show("the window server's list", list);
    show("the visible windows", visible);
    resetSharedInstances();
    WindowList::reset();
    platform::install(nullptr);
    return 0;
}
