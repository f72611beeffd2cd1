// Speed of the frame arithmetic on its hot paths: every keyboard snap and every drag event.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include "core/Geometry.h"

namespace {

using halvorin::Point;
using halvorin::Rect;
using halvorin::WindowAction;
namespace Geometry = halvorin::Geometry;

const Rect kVisible{0, 25, 1440, 875};

// One run per action, by its index in declaration order; the window sits
// elsewhere, so the half actions take their first (non-cycling) path.
void BM_RectPerAction(benchmark::State& state) {
    const WindowAction action = halvorin::allWindowActions()[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(std::string(halvorin::rawValue(action)));
    Rect area = kVisible;
    Rect current{100, 100, 800, 600};
    double gap = 8;
    for (auto _ : state) {
        benchmark::DoNotOptimize(area);
        benchmark::DoNotOptimize(current);
        benchmark::DoNotOptimize(gap);
        auto frame = Geometry::rect(action, area, current, gap);
        benchmark::DoNotOptimize(frame);
    }
}
BENCHMARK(BM_RectPerAction)->DenseRange(0, static_cast<int>(halvorin::windowActionCount) - 1);

// The repeated half: `current` matches the last candidate, so all three are
// built and compared before the cycle wraps.
void BM_RectHalfCycle(benchmark::State& state) {
    Rect area = kVisible;
    Rect current = *Geometry::rect(WindowAction::leftHalf, kVisible, Rect{8, 33, 947, 859}, 8);
    double gap = 8;
    for (auto _ : state) {
        benchmark::DoNotOptimize(area);
        benchmark::DoNotOptimize(current);
        benchmark::DoNotOptimize(gap);
        auto frame = Geometry::rect(WindowAction::leftHalf, area, current, gap);
        benchmark::DoNotOptimize(frame);
    }
}
BENCHMARK(BM_RectHalfCycle);

// Pointer positions spread over a display: mostly interior (the common case
// while dragging), plus every band and corner.
std::vector<Point> pointerSpread(const Rect& screen) {
    std::vector<Point> points;
    for (int i = 0; i <= 40; ++i) {
        for (int j = 0; j <= 25; ++j) {
            points.push_back({screen.minX() + screen.width() * i / 40.0, screen.minY() + screen.height() * j / 25.0});
        }
    }
    for (const double x : {0.0, 3.0, 6.0, 7.0, 144.0, 700.0, 1296.0, 1433.0, 1439.0}) {
        for (const double y : {0.0, 3.0, 135.0, 450.0, 765.0, 893.0, 899.0}) {
            points.push_back({x, y});
        }
    }
    return points;
}

void BM_SnapZone(benchmark::State& state) {
    Rect screen{0, 0, 1440, 900};
    double edge = 6;
    const std::vector<Point> points = pointerSpread(screen);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(screen);
        benchmark::DoNotOptimize(edge);
        auto zone = Geometry::snapZone(points[i], screen, edge);
        benchmark::DoNotOptimize(zone);
        i = i + 1 == points.size() ? 0 : i + 1;
    }
    state.SetLabel(std::to_string(points.size()) + " positions");
}
BENCHMARK(BM_SnapZone);

} // namespace
