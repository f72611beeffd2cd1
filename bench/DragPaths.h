// The pointer paths the drag benchmarks replay, and the gesture they run in.
#pragma once

#include "core/Rect.h"

#include <vector>

namespace halvorin::bench {

inline const Rect kDragScreen(0, 0, 1440, 900);
inline constexpr double kDragEventInterval = 1.0 / 120; // a pointer reporting at 120 Hz

enum DragPath { sameZone = 0, zoneChanges = 1, noZone = 2 };

inline const char* nameOf(DragPath path) {
    return path == sameZone ? "same zone" : path == zoneChanges ? "zone changes" : "no zone";
}

// The pointer positions of one gesture (AppKit): sliding down the left edge,
// jumping between the left and right edges at every event, or sliding
// through the middle of the display.
inline std::vector<Point> pointerPath(DragPath path) {
    std::vector<Point> points;
    for (int i = 0; i < 64; ++i) {
        double y = 200 + 8 * i;
        switch (path) {
        case sameZone: points.push_back({2, y}); break;
        case zoneChanges: points.push_back({i % 2 ? 1436.0 : 2.0, y}); break;
        case noZone: points.push_back({300 + 10.0 * i, y}); break;
        }
    }
    return points;
}

} // namespace halvorin::bench
