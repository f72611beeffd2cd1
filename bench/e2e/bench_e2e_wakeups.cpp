// How often the running halvorin program wakes while the pointer moves with
// no button held, beside the window manager on the same server in the same
// seconds: the real program on Xvfb with an xterm, the pointer driven
// through XTest in a circle at about 120 motions a second, and the context
// switches of every thread of both processes counted from /proc (each
// switch into the kernel that waits is one wake-up when it returns). A quiet
// phase of the same length shows what both do with no motion at all.
//
//   bench_e2e_wakeups [seconds per phase] [openbox|xfwm4]    (default 4, openbox)
#include "bench/e2e/ProcessUsage.h"
#include "e2e/support/RealProgram.h"
#include "e2e/support/TestDesktop.h"
#include "support/QtTestApp.h"

#include <xcb/xtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

using namespace halvorin;
using namespace std::chrono_literals;

namespace {

struct Usage {
    long long switches = 0; // voluntary and involuntary, every thread
    double cpuSeconds = 0;  // user and system time
};

Usage usageOf(pid_t pid) { return {bench::contextSwitches(pid), bench::cpuSeconds(pid).value_or(0)}; }

struct Phase {
    Usage program, wm;
    double seconds = 0;
};

// Runs `step` every `interval` for `seconds` (or only waits with no step)
// and returns both processes' usage over that time.
template <typename Step>
Phase measure(pid_t program, pid_t wm, double seconds, Step step) {
    const auto interval = std::chrono::microseconds(8333); // about 120 a second
    const Usage p0 = usageOf(program), w0 = usageOf(wm);
    const auto t0 = std::chrono::steady_clock::now();
    auto next = t0;
    for (int i = 0; std::chrono::steady_clock::now() - t0 < std::chrono::duration<double>(seconds); ++i) {
        step(i);
        next += interval;
        std::this_thread::sleep_until(next);
    }
    Phase out;
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const Usage p1 = usageOf(program), w1 = usageOf(wm);
    out.program = {p1.switches - p0.switches, p1.cpuSeconds - p0.cpuSeconds};
    out.wm = {w1.switches - w0.switches, w1.cpuSeconds - w0.cpuSeconds};
    return out;
}

void print(const char* name, const Phase& phase) {
    const double programRate = phase.program.switches / phase.seconds, wmRate = phase.wm.switches / phase.seconds;
    std::printf("%-22s halvorin %7.1f wake-ups/s %6.1f ms CPU/s   window manager %7.1f wake-ups/s %6.1f ms CPU/s   "
                "ratio %5.2f\n",
                name, programRate, 1000 * phase.program.cpuSeconds / phase.seconds, wmRate,
                1000 * phase.wm.cpuSeconds / phase.seconds, wmRate > 0 ? programRate / wmRate : 0);
}

} // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 4.0;
    const bool xfwm4 = argc > 2 && std::strcmp(argv[2], "xfwm4") == 0;

    test::qtApp();
    e2e::TestDesktop desktop({xfwm4 ? e2e::WindowManagerKind::xfwm4 : e2e::WindowManagerKind::openbox, false});
    desktop.launch({"xterm", "-geometry", "100x40+300+200"});
    const pid_t wm = bench::childNamed(xfwm4 ? "xfwm4" : "openbox");
    e2e::RealProgram halvorin(desktop);
    if (wm <= 0 || !halvorin.start()) {
        std::fprintf(stderr, "bench_e2e_wakeups: no window manager process or halvorin did not start\n%s",
                     desktop.diagnostics().c_str());
        return 1;
    }
    std::printf("%s on %s, halvorin pid %d, %.0f s per phase\n", xfwm4 ? "xfwm4" : "openbox", desktop.display().c_str(),
                halvorin.pid(), seconds);

    xcb_connection_t* c = desktop.probe().connection();
    const xcb_window_t root = desktop.probe().root();
    auto moveTo = [&](int x, int y) {
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, static_cast<std::int16_t>(x),
                            static_cast<std::int16_t>(y), 0);
        xcb_flush(c);
    };
    moveTo(800, 500);
    std::this_thread::sleep_for(1s); // start-up work dies down

    const Phase quiet = measure(halvorin.pid(), wm, seconds, [](int) {});
    const Phase moving = measure(halvorin.pid(), wm, seconds, [&](int i) {
        // A circle of radius 250 around the screen's middle, over the xterm and the root.
        const double a = i * 0.05;
        moveTo(static_cast<int>(800 + 250 * std::cos(a)), static_cast<int>(500 + 250 * std::sin(a)));
    });
    print("no motion", quiet);
    print("pointer moving", moving);
    std::printf("motions sent: about %.0f a second\n", 1 / 0.008333);
    if (!halvorin.running()) {
        std::fprintf(stderr, "bench_e2e_wakeups: halvorin exited\n%s", halvorin.log().c_str());
        return 1;
    }
    return 0;
}
