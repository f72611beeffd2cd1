// What the running halvorin program keeps of each URL action: its
// anonymous resident memory over a long run of halvorin://leftHalf and
// halvorin://rightHalf handed to it in turns (each waited for until the
// focused xterm is there), after a warm-up, on openbox. A flat line is what
// should be; the growth per action is printed for each stretch.
//
//   bench_e2e_url_memory [actions per stretch] [stretches]    (default 1000, 5)
#include "app/SingleInstance.h"
#include "bench/e2e/HandOverEnvironment.h"
#include "bench/e2e/ProcessUsage.h"
#include "e2e/support/RealProgram.h"
#include "e2e/support/TestDesktop.h"
#include "support/QtTestApp.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace halvorin;
using namespace std::chrono_literals;

int main(int argc, char** argv) {
    const int perStretch = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    const int stretches = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    test::qtApp();
    e2e::TestDesktop desktop({e2e::WindowManagerKind::openbox, false});
    const xcb_window_t term = desktop.launch({"xterm", "-geometry", "80x24+300+200"});
    e2e::RealProgram halvorin(desktop);
    if (!halvorin.start()) {
        std::fprintf(stderr, "bench_e2e_url_memory: halvorin did not start\n%s", desktop.diagnostics().c_str());
        return 1;
    }
    bench::takeHandOverEnvironment(halvorin);
    const auto socketDir = SingleInstance::defaultSocketDir();
    e2e::XProbe& probe = desktop.probe();

    int done = 0;
    auto act = [&](int count) {
        for (int i = 0; i < count; ++i, ++done) {
            const bool left = done % 2 == 0;
            const auto sent = SingleInstance::sendToPrimary(left ? "halvorin://leftHalf" : "halvorin://rightHalf", 2000,
                                                            10000, socketDir);
            const bool there = sent.delivery == SingleInstance::Delivery::delivered &&
                               probe.waitFor(
                                   [&] {
                                       auto frame = probe.outerFrame(term);
                                       return frame && (left ? frame->minX() < 10 : frame->minX() > 700);
                                   },
                                   5s);
            if (!there) {
                std::fprintf(stderr, "bench_e2e_url_memory: action %d did not land\n%s", done,
                             halvorin.diagnostics().c_str());
                std::exit(1);
            }
        }
    };
    act(perStretch / 2); // warm-up
    long long before = bench::anonymousResidentBytes(halvorin.pid()).value_or(0);
    const long long start = before;
    std::printf("after %d actions of warm-up: %lld kB anonymous resident\n", done, start / 1024);
    for (int s = 0; s < stretches; ++s) {
        act(perStretch);
        const long long now = bench::anonymousResidentBytes(halvorin.pid()).value_or(0);
        std::printf("after %5d actions: %lld kB, %+.1f bytes an action in this stretch\n", done, now / 1024,
                    double(now - before) / perStretch);
        before = now;
    }
    std::printf("over %d actions after the warm-up: %+.1f bytes an action\n", perStretch * stretches,
                double(before - start) / (perStretch * stretches));
    if (!halvorin.stop()) {
        std::fprintf(stderr, "bench_e2e_url_memory: halvorin did not end cleanly\n%s", halvorin.log().c_str());
        return 1;
    }
    return 0;
}
