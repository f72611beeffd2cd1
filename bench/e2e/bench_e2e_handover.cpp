// How long a launch that hands a URL command to the running halvorin
// program lives, from its start to its exit, beside what it cannot avoid in
// the same run: the same program started with --version (loading it and its
// libraries, then ending), and the hand-over itself made from this process
// (connecting to the running program and having its answer). What a
// hand-over launch costs beyond those two is its own start and end. Given
// another build of the program, its hand-over launches take turns with
// this build's, to compare the two in the same run.
//
//   bench_e2e_handover [rounds] [other build's program]    (default 30, openbox)
#include "app/SingleInstance.h"
#include "bench/e2e/HandOverEnvironment.h"
#include "e2e/support/RealProgram.h"
#include "e2e/support/TestDesktop.h"
#include "support/QtTestApp.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace halvorin;
using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Starts the program with `args` and times it to its exit; negative when it
// failed or did not end.
double launchToExit(const std::string& binary, const e2e::RealProgram& program, const std::vector<std::string>& args) {
    e2e::ChildProcess::Options options;
    options.argv = {binary};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.env = program.environment();
    const auto t0 = Clock::now();
    e2e::ChildProcess launched(options);
    const auto status = launched.waitExit(10s);
    const auto t1 = Clock::now();
    if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) return -1;
    return ms(t1 - t0);
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    const std::string other = argc > 2 ? argv[2] : "";
    const std::string binary = e2e::halvorinProgram();
    test::qtApp();
    e2e::TestDesktop desktop({e2e::WindowManagerKind::openbox, false});
    e2e::RealProgram halvorin(desktop);
    if (!halvorin.start()) {
        std::fprintf(stderr, "bench_e2e_handover: halvorin did not start\n%s", desktop.diagnostics().c_str());
        return 1;
    }
    // The running program's socket, as a launch with its environment finds it.
    bench::takeHandOverEnvironment(halvorin);
    const auto socketDir = SingleInstance::defaultSocketDir();
    // Undo with nothing to undo: a command that changes nothing.
    const std::string url = "halvorin://undo";

    std::vector<double> handOver, version, answered, otherHandOver;
    for (int i = 0; i < rounds; ++i) {
        const double h = launchToExit(binary, halvorin, {url});
        const double v = launchToExit(binary, halvorin, {"--version"});
        if (!other.empty()) {
            const double o = launchToExit(other, halvorin, {url});
            if (o < 0) {
                std::fprintf(stderr, "bench_e2e_handover: %s failed\n", other.c_str());
                return 1;
            }
            otherHandOver.push_back(o);
        }
        const auto t0 = Clock::now();
        const auto sent = SingleInstance::sendToPrimary(url, 2000, 10000, socketDir);
        const double a = ms(Clock::now() - t0);
        if (h < 0 || v < 0 || sent.delivery != SingleInstance::Delivery::delivered) {
            std::fprintf(stderr, "bench_e2e_handover: a launch failed\n%s", halvorin.diagnostics().c_str());
            return 1;
        }
        handOver.push_back(h);
        version.push_back(v);
        answered.push_back(a);
    }
    const double h = median(handOver), v = median(version), a = median(answered);
    std::printf("%d rounds, medians: hand-over launch %.1f ms (slowest %.1f), --version launch %.1f ms, "
                "hand-over from this process %.2f ms\n",
                rounds, h, *std::max_element(handOver.begin(), handOver.end()), v, a);
    std::printf("hand-over launch / --version launch: %.2f; beyond both: %.1f ms\n", v > 0 ? h / v : 0, h - v - a);
    if (!otherHandOver.empty()) {
        const double o = median(otherHandOver);
        std::printf("%s hand-over launch %.1f ms (slowest %.1f); this build / that: %.2f\n", other.c_str(), o,
                    *std::max_element(otherHandOver.begin(), otherHandOver.end()), o > 0 ? h / o : 0);
    }
    if (!halvorin.stop()) {
        std::fprintf(stderr, "bench_e2e_handover: halvorin did not end cleanly\n%s", halvorin.log().c_str());
        return 1;
    }
    return 0;
}
