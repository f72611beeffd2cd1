// The move-snapshot overlay's scene.
#include "engine/SnapshotScene.h"

#include "platform/LayerAnimations.h"

#include <algorithm>

namespace halvorin {

namespace {

double lerp(double a, double b, double p) { return a + (b - a) * p; }

// A keyframe track 1 → peak → 1 at key times 0, kDipPeak, 1: ease-out on
// the way to the peak, ease-in-ease-out on the way back. At rest outside it.
double dipTrack(double peak, double elapsed, double length, platform::TimingFunction back) {
    if (!(length > 0) || elapsed <= 0 || elapsed >= length) return 1;
    const double t = elapsed / length;
    constexpr double kPeak = SnapshotScene::kDipPeak;
    if (t < kPeak) return lerp(1, peak, platform::timingProgress(platform::TimingFunction::easeOut, t / kPeak));
    return lerp(peak, 1, platform::timingProgress(back, (t - kPeak) / (1 - kPeak)));
}

} // namespace

Rect SnapshotScene::frameAt(std::size_t index, double now) const {
    if (index >= pictures.size()) return Rect::null();
    const SnapshotPicture& p = pictures[index];
    const double elapsed = now - start;
    if (elapsed <= 0) return p.from;
    if (elapsed >= duration) return p.to;
    // The position and the size ride springs of the same make, so the
    // origin follows the same curve as both.
    const double k = spring.progress(elapsed);
    return Rect(lerp(p.from.minX(), p.to.minX(), k), lerp(p.from.minY(), p.to.minY(), k),
                lerp(p.from.width(), p.to.width(), k), lerp(p.from.height(), p.to.height(), k));
}

double SnapshotScene::scaleAt(std::size_t index, double now) const {
    if (index >= pictures.size() || pictures[index].dipScale == 1) return 1;
    return dipTrack(pictures[index].dipScale, now - start, kDipShare * duration,
                    platform::TimingFunction::easeInEaseOut);
}

double SnapshotScene::opacityAt(std::size_t index, double now) const {
    if (index >= pictures.size() || !pictures[index].dims) return 1;
    // Dimming keeps an even pace (the keyframes' default timing).
    const double length = kDipShare * duration;
    const double elapsed = now - start;
    if (!(length > 0) || elapsed <= 0 || elapsed >= length) return 1;
    const double t = elapsed / length;
    if (t < kDipPeak) return lerp(1, kDimmedOpacity, t / kDipPeak);
    return lerp(kDimmedOpacity, 1, (t - kDipPeak) / (1 - kDipPeak));
}

bool SnapshotScene::isMoving(double now) const { return now - start < std::max(duration, kDipShare * duration); }

Rect SnapshotScene::paintedBounds(double now) const {
    Rect bounds = Rect::null();
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const Rect f = frameAt(i, now);
        if (!f.isFinite() || f.isEmpty()) continue;
        // The dip scales about the centre; the shadow reaches its radius
        // past the scaled frame, further down by its offset; a point more
        // for the smoothing of fractional edges.
        const double scale = scaleAt(i, now);
        const double w = f.width() * scale, h = f.height() * scale;
        const Rect scaled(f.midX() - w / 2, f.midY() - h / 2, w, h);
        const double reach = (kShadowRadius + 1) * scale;
        const Rect covered(scaled.minX() - reach, scaled.minY() - reach, scaled.width() + 2 * reach,
                           scaled.height() + 2 * reach + kShadowOffsetY * scale);
        bounds = bounds.unionWith(covered);
    }
    return bounds.isNull() ? bounds : bounds.integral();
}

namespace {
std::shared_ptr<SnapshotViews>& installed() {
    static std::shared_ptr<SnapshotViews> views;
    return views;
}
} // namespace

std::shared_ptr<platform::View> SnapshotViews::makeOverlayView(std::shared_ptr<const SnapshotScene> scene) {
    return std::make_shared<PlainSnapshotView>(std::move(scene));
}

SnapshotViews& SnapshotViews::current() {
    static SnapshotViews plain;
    auto& views = installed();
    return views ? *views : plain;
}

void SnapshotViews::install(std::shared_ptr<SnapshotViews> views) { installed() = std::move(views); }

} // namespace halvorin
