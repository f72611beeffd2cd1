// Instructions per drag event, the figure that stays put on a shared machine.
// A moving gesture on the simulated desktop replays a pointer path through
// halvorin_drag_events; halvorin_snap_zones does the zone lookup alone over
// the same points. scripts/bench-callgrind.sh runs this under callgrind,
// collecting inside one of the two functions at a time, and divides by the
// counts printed here.
//
//   bench_drag_instructions drag|zones same|changes|none
#include "bench/DragPaths.h"
#include "bench/SimBenchDesktop.h"
#include "core/Geometry.h"
#include "manipulation/DragSnapper.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

using namespace halvorin;

namespace {

constexpr int kRounds = 16; // passes over the 64-point path

// Keeps a value alive without letting the compiler drop its computation.
template <class T>
void keep(const T& value) {
    asm volatile("" : : "r"(&value) : "memory");
}

// The window manager has moved the window with the pointer; the drag event
// reaches the snapper, and the clock runs to the next event (the overlay's
// animation steps fall in between while it moves).
void dragEvent(sim::Desktop& desktop, sim::Window& window, Point p) {
    window.frame.origin = {p.x - 100, bench::kDragScreen.height() - p.y - 10};
    desktop.input().postMouse(platform::EventType::leftMouseDragged, p);
    desktop.mainQueue().advance(bench::kDragEventInterval);
}

} // namespace

extern "C" __attribute__((noinline)) void halvorin_drag_events(sim::Desktop& desktop, sim::Window& window,
                                                               const std::vector<Point>& points) {
    for (int r = 0; r < kRounds; ++r)
        for (const Point& p : points) dragEvent(desktop, window, p);
}

extern "C" __attribute__((noinline)) void halvorin_snap_zones(const std::vector<Point>& points) {
    for (int r = 0; r < kRounds; ++r)
        for (const Point& p : points) keep(Geometry::snapZone(p, bench::kDragScreen, DragSnapper::kEdge));
}

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    const std::string pathName = argc > 2 ? argv[2] : "";
    std::optional<bench::DragPath> path;
    if (pathName == "same") path = bench::sameZone;
    if (pathName == "changes") path = bench::zoneChanges;
    if (pathName == "none") path = bench::noZone;
    if ((what != "drag" && what != "zones") || !path) {
        std::fprintf(stderr, "usage: %s drag|zones same|changes|none\n", argv[0]);
        return 2;
    }
    const auto points = bench::pointerPath(*path);
    if (what == "zones") {
        halvorin_snap_zones(points);
        std::printf("calls %zu\n", points.size() * kRounds);
        return 0;
    }

    bench::SimBenchDesktop stage;
    sim::Desktop& desktop = stage.desktop;
    auto& window = desktop.addWindow(100, Rect(200, 200, 600, 400));
    int status = 0;
    {
        DragSnapper snapper;
        snapper.start();
        desktop.input().postMouse(platform::EventType::leftMouseDown, {300, 690});
        window.frame.origin.x += 5;
        desktop.input().postMouse(platform::EventType::leftMouseDragged, {305, 690});
        if (!snapper.moving()) {
            std::fprintf(stderr, "the gesture did not start\n");
            status = 1;
        } else {
            // One pass first, uncounted: the panels and views exist by then.
            for (const Point& p : points) dragEvent(desktop, window, p);
            halvorin_drag_events(desktop, window, points);
            std::printf("calls %zu\n", points.size() * kRounds);
        }
        desktop.input().postMouse(platform::EventType::leftMouseUp, points.front());
    }
    return status;
}
