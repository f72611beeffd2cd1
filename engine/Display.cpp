// Display coordinate functions.
#include "engine/Display.h"

#include "platform/Platform.h"

namespace halvorin::Display {

namespace {
double primaryHeight(const std::vector<platform::Screen>& screens) {
    return screens.empty() ? 0.0 : screens.front().frame.height();
}

Rect flipWith(const Rect& r, double h0) { return Rect(r.minX(), h0 - r.maxY(), r.width(), r.height()); }
} // namespace

Rect flip(const Rect& r) { return flipWith(r, primaryHeight(platform::screens().screens())); }

std::optional<platform::Screen> bestForAX(const Rect& axRect) {
    auto screens = platform::screens().screens();
    double h0 = primaryHeight(screens);
    const platform::Screen* best = nullptr;
    double bestArea = 0;
    for (const auto& screen : screens) {
        Rect overlap = flipWith(screen.frame, h0).intersection(axRect);
        if (overlap.isNull()) continue;
        double area = overlap.width() * overlap.height();
        // Only a strictly larger overlap replaces the choice, so ties go to
        // the earlier display. `!(area <= bestArea)` would let NaN win.
        if (!best || area > bestArea) {
            best = &screen;
            bestArea = area;
        }
    }
    if (best) return *best;
    return platform::screens().mainScreen();
}

std::optional<platform::Screen> containingCocoaPoint(Point p) {
    for (const auto& screen : platform::screens().screens()) {
        const Rect& f = screen.frame;
        if (f.minX() <= p.x && p.x <= f.maxX() && f.minY() <= p.y && p.y <= f.maxY()) return screen;
    }
    return std::nullopt;
}

Rect visibleFrameAX(const platform::Screen& screen) { return flip(screen.visibleFrame); }

} // namespace halvorin::Display
