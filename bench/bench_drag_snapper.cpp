// CPU per drag event of a moving gesture on the simulated desktop, against
// the zone lookup alone measured in the same run.
#include "bench/DragPaths.h"
#include "core/Geometry.h"
#include "engine/Prefs.h"
#include "engine/SharedInstance.h"
#include "manipulation/DragSnapper.h"
#include "platform/sim/SimDesktop.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

using namespace halvorin;
using Clock = std::chrono::steady_clock;

using bench::DragPath;
using bench::kDragEventInterval;
using bench::pointerPath;
const Rect& kScreen = bench::kDragScreen;

// Nanoseconds per Geometry::snapZone call over the same points, timed here
// so that the ratio compares figures from one run on one machine.
double snapZoneNanoseconds(const std::vector<Point>& points) {
    constexpr int kRounds = 20000;
    auto begin = Clock::now();
    for (int r = 0; r < kRounds; ++r)
        for (const Point& p : points) {
            Point q = p;
            benchmark::DoNotOptimize(q);
            auto zone = Geometry::snapZone(q, kScreen, 6);
            benchmark::DoNotOptimize(zone);
        }
    std::chrono::duration<double, std::nano> spent = Clock::now() - begin;
    return spent.count() / (static_cast<double>(kRounds) * static_cast<double>(points.size()));
}

void BM_SnapZoneAlone(benchmark::State& state) {
    auto points = pointerPath(static_cast<DragPath>(state.range(0)));
    std::size_t i = 0;
    for (auto _ : state) {
        Point p = points[i++ % points.size()];
        benchmark::DoNotOptimize(p);
        auto zone = Geometry::snapZone(p, kScreen, 6);
        benchmark::DoNotOptimize(zone);
    }
}
BENCHMARK(BM_SnapZoneAlone)->Arg(bench::sameZone)->Arg(bench::zoneChanges)->Arg(bench::noZone);

// One iteration: the window manager has moved the window with the pointer,
// the drag event reaches the snapper, and the clock runs to the next event
// (the overlay's animation steps fall in between while it moves).
void BM_DragEvent(benchmark::State& state) {
    const auto path = static_cast<DragPath>(state.range(0));
    state.SetLabel(bench::nameOf(path));
    auto points = pointerPath(path);

    sim::Desktop desktop;
    platform::install(&desktop);
    resetSharedInstances();
    Prefs::registerDefaults();
    desktop.screens().addWithMenuBar(kScreen, 25);
    desktop.addApplication(100, "org.example.editor", "Editor");
    auto& window = desktop.addWindow(100, Rect(200, 200, 600, 400));
    auto& input = desktop.input();
    {
        DragSnapper snapper;
        snapper.start();
        input.postMouse(platform::EventType::leftMouseDown, {300, 690});
        window.frame.origin.x += 5;
        input.postMouse(platform::EventType::leftMouseDragged, {305, 690});
        if (!snapper.moving()) state.SkipWithError("the gesture did not start");

        std::size_t i = 0;
        auto begin = Clock::now();
        for (auto _ : state) {
            const Point& p = points[i++ % points.size()];
            window.frame.origin = {p.x - 100, 900 - p.y - 10};
            input.postMouse(platform::EventType::leftMouseDragged, p);
            desktop.mainQueue().advance(kDragEventInterval);
        }
        std::chrono::duration<double, std::nano> spent = Clock::now() - begin;
        double perEvent = spent.count() / static_cast<double>(state.iterations());
        state.counters["x_snapZone"] = perEvent / snapZoneNanoseconds(points);
        input.postMouse(platform::EventType::leftMouseUp, points.front());
    }
    resetSharedInstances();
    platform::install(nullptr);
}
BENCHMARK(BM_DragEvent)
    ->Arg(bench::sameZone)
    ->Arg(bench::zoneChanges)
    ->Arg(bench::noZone)
    ->Unit(benchmark::kMicrosecond);

} // namespace
