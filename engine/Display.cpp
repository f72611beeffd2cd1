// Display coordinate functions.
#include "engine/Display.h"

#include "platform/Platform.h"

namespace halvorin::Display {

namespace {
// Beyond any screen made: a larger value is a fault that would make an
// overlay cover everything.
constexpr double kMaxPointScale = 8;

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

double pointScale(const platform::Screen& display) {
    // NaN fails the comparison too.
    return display.scale > 0 && display.scale <= kMaxPointScale ? display.scale : 1.0;
}

double pointScaleAt(const Rect& axRect) {
    const Rect appKit = flip(axRect);
    if (auto display = containingCocoaPoint({appKit.midX(), appKit.midY()})) return pointScale(*display);
    if (auto main = platform::screens().mainScreen()) return pointScale(*main);
    return 1.0;
}

} // namespace halvorin::Display
