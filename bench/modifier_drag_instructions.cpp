// Instructions per pointer event of the gestures that move windows by hand,
// the figure that stays put on a shared machine: a Control+Command drag
// moving a window (left button) or resizing it from a corner (right
// button), and a plain drag of the border two tiled windows share, which
// linked resize follows. The drag snapper, linked resize and the modifier
// drag all run, as in the program. The baseline is what each event cannot do
// without: the same frame writes made straight through the window handle,
// with the same clock steps. scripts/bench-callgrind.sh runs this under
// callgrind, collecting inside one of the two functions at a time, and
// divides by the counts printed here.
//
//   bench_modifier_drag_instructions move|resize|border gesture|writes
#include "bench/DragPaths.h"
#include "bench/SimBenchDesktop.h"
#include "core/Geometry.h"
#include "engine/AXWindow.h"
#include "manipulation/DragSnapper.h"
#include "manipulation/LinkedResize.h"
#include "manipulation/ModifierDrag.h"

#include <cstdio>
#include <string>

using namespace halvorin;

namespace {

constexpr int kRounds = 16; // passes over the 64-step path
constexpr double kScreenHeight = 900;
// Tiled side by side; the seam at x = 720 (Accessibility coordinates).
const Rect kLeftTile(0, 25, 720, 875);
const Rect kRightTile(720, 25, 720, 875);

enum class Gesture { move, resize, border };

// The pointer's travel from the press at each step: right and down and back,
// so that every pass stays on the screen and a resized window stays larger
// than the smallest frame a resize gives.
Point travel(int step) {
    const double t = step < 32 ? step : 64 - step;
    return {6 * t, 4 * t};
}

struct Bench {
    sim::Desktop& desktop;
    sim::Window& left;
    sim::Window& right;
    Gesture gesture;
    Point press;       // Accessibility coordinates
    AXWindowRef moved; // the window the gesture writes to

    static Point appKit(Point ax) { return {ax.x, kScreenHeight - ax.y}; }

    void event(int step) {
        const Point d = travel(step);
        const Point at{press.x + d.x, press.y + d.y};
        switch (gesture) {
        case Gesture::move: desktop.input().postMouse(platform::EventType::leftMouseDragged, appKit(at)); break;
        case Gesture::resize: desktop.input().postMouse(platform::EventType::rightMouseDragged, appKit(at)); break;
        case Gesture::border:
            // The window manager has resized the left tile by its right edge.
            left.frame.size.width = kLeftTile.width() + d.x;
            desktop.input().postMouse(platform::EventType::leftMouseDragged, appKit({at.x, press.y}));
            break;
        }
        desktop.mainQueue().advance(bench::kDragEventInterval);
    }

    // Where the moved window is after `step`, as both functions put it.
    Rect expectedAfter(int step) const {
        const Point d = travel(step);
        switch (gesture) {
        case Gesture::move:
            return Rect(kLeftTile.minX() + d.x, kLeftTile.minY() + d.y, kLeftTile.width(), kLeftTile.height());
        case Gesture::resize:
            return Rect(kLeftTile.minX() + d.x, kLeftTile.minY() + d.y, kLeftTile.width() - d.x,
                        kLeftTile.height() - d.y);
        case Gesture::border:
            return Rect(kRightTile.minX() + d.x, kRightTile.minY(), kRightTile.width() - d.x, kRightTile.height());
        }
        return {};
    }

    void write(int step) {
        const Point d = travel(step);
        switch (gesture) {
        case Gesture::move: moved->setPosition(expectedAfter(step).origin); break;
        case Gesture::resize: moved->setFrame(expectedAfter(step)); break;
        case Gesture::border: {
            left.frame.size.width = kLeftTile.width() + d.x;
            auto& ax = platform::accessibility();
            const Rect target = expectedAfter(step);
            ax.setAttributeValue(moved->element(), platform::ax::kPosition, platform::AXValue(target.origin));
            ax.setAttributeValue(moved->element(), platform::ax::kSize, platform::AXValue(target.size));
            break;
        }
        }
        desktop.mainQueue().advance(bench::kDragEventInterval);
    }
};

} // namespace

extern "C" __attribute__((noinline)) void halvorin_gesture_events(Bench& bench) {
    for (int r = 0; r < kRounds; ++r)
        for (int step = 0; step < 64; ++step) bench.event(step);
}

extern "C" __attribute__((noinline)) void halvorin_frame_writes(Bench& bench) {
    for (int r = 0; r < kRounds; ++r)
        for (int step = 0; step < 64; ++step) bench.write(step);
}

int main(int argc, char** argv) {
    const std::string gestureName = argc > 1 ? argv[1] : "";
    const std::string what = argc > 2 ? argv[2] : "";
    Gesture gesture = Gesture::move;
    if (gestureName == "resize") gesture = Gesture::resize;
    if (gestureName == "border") gesture = Gesture::border;
    const bool known = gestureName == "move" || gestureName == "resize" || gestureName == "border";
    if (!known || (what != "gesture" && what != "writes")) {
        std::fprintf(stderr, "usage: %s move|resize|border gesture|writes\n", argv[0]);
        return 2;
    }

    bench::SimBenchDesktop stage;
    sim::Desktop& desktop = stage.desktop;
    desktop.addApplication(200, "org.example.terminal", "Terminal");
    desktop.workspace().setOwnPid(1); // neither of them
    auto& left = desktop.addWindow(100, kLeftTile);
    auto& right = desktop.addWindow(200, kRightTile);
    int status = 0;
    {
        DragSnapper snapper;
        LinkedResize linked;
        ModifierDrag drag;
        snapper.start();
        linked.start();
        drag.start();

        Bench bench{desktop, left, right, gesture, {}, {}};
        platform::EventType down = platform::EventType::leftMouseDown, up = platform::EventType::leftMouseUp;
        switch (gesture) {
        case Gesture::move: bench.press = {360, 400}; break;
        case Gesture::resize:
            bench.press = {20, 45}; // near the top-left corner: the path shrinks the window
            down = platform::EventType::rightMouseDown;
            up = platform::EventType::rightMouseUp;
            break;
        case Gesture::border: bench.press = {720, 400}; break;
        }
        const bool modifiers = gesture != Gesture::border;
        desktop.input().setModifierFlags(modifiers ? ModifierDrag::kModifiers : 0);
        bench.moved = AXWindow::at(gesture == Gesture::border ? Point{1000, 400} : bench.press);
        desktop.input().postMouse(down, Bench::appKit(bench.press));

        // One pass first, uncounted: the gesture has found its window and
        // the neighbours by then.
        for (int step = 0; step < 64; ++step) what == "gesture" ? bench.event(step) : bench.write(step);
        const bool started = what == "writes" || (modifiers ? drag.window() != nullptr : linked.active().has_value());
        if (!bench.moved || !started) {
            std::fprintf(stderr, "the gesture did not start\n");
            status = 1;
        } else {
            if (what == "gesture") halvorin_gesture_events(bench);
            else halvorin_frame_writes(bench);
            std::printf("calls %d\n", 64 * kRounds);
            // Both made the same writes: the window is where the last one put it.
            const sim::Window& target = gesture == Gesture::border ? right : left;
            if (!Geometry::approxEqual(target.frame, bench.expectedAfter(63), 0.5)) {
                std::fprintf(stderr, "the window ended at (%g, %g, %g, %g)\n", target.frame.minX(), target.frame.minY(),
                             target.frame.width(), target.frame.height());
                status = 1;
            }
        }
        desktop.input().postMouse(up, Bench::appKit(bench.press));
    }
    return status;
}
