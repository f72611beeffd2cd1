// The move-snapshot overlay's painting.
#include "views/SnapshotOverlayView.h"

#include "platform/Platform.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>

namespace halvorin::views {

QImage imageOf(const platform::CapturedImageRef& picture) {
    if (!picture || picture->width <= 0 || picture->height <= 0) return {};
    auto* keep = new platform::CapturedImageRef(picture);
    return QImage(
        reinterpret_cast<const uchar*>(picture->pixels.data()), picture->width, picture->height,
        static_cast<qsizetype>(picture->width) * 4, QImage::Format_ARGB32_Premultiplied,
        [](void* held) { delete static_cast<platform::CapturedImageRef*>(held); }, keep);
}

namespace {
constexpr int kLayers = 8;
} // namespace

// Layers of black that together reach the shadow's opacity under the
// picture and fade out over its radius.
void paintShadowLayers(QPainter& painter, const QRectF& frame, double opacity) {
    const double radius = SnapshotScene::kShadowRadius;
    const QRectF base = frame.translated(0, SnapshotScene::kShadowOffsetY);
    painter.setPen(Qt::NoPen);
    for (int k = 0; k < kLayers; ++k) {
        // From the widest, faintest ring inwards; each layer adds an equal share.
        const double grow = radius * (1.0 - 1.5 * k / kLayers);
        const QRectF r = base.adjusted(-grow, -grow, grow, grow);
        if (r.width() <= 0 || r.height() <= 0) break;
        painter.setBrush(QColor(0, 0, 0, static_cast<int>(255 * opacity * SnapshotScene::kShadowOpacity / kLayers)));
        const double corner = std::max(0.0, grow);
        painter.drawRoundedRect(r, corner, corner);
    }
}

namespace {

// The reference picture's even stretch starts this far inside its sides
// and its bottom, and this far below its top: past the innermost layer's
// edge (lowered by the shadow's offset at the top) and its smoothing. Its
// size leaves one point of that stretch each way.
constexpr double kInset = SnapshotScene::kShadowRadius * (1.5 * (kLayers - 1) / kLayers - 1);
constexpr double kInner = 8;
constexpr double kInnerTop = 18;
constexpr double kWide = 2 * kInner + 1;
constexpr double kTall = kInnerTop + 1 + kInner;
static_assert(kInset + 1 <= kInner && SnapshotScene::kShadowOffsetY + kInset + 1 <= kInnerTop,
              "the innermost layer's edge lies within the fixed slices");
// How far the shadow reaches past each edge of the picture.
constexpr double kLeft = SnapshotScene::kShadowRadius;
constexpr double kRight = SnapshotScene::kShadowRadius;
constexpr double kTop = SnapshotScene::kShadowRadius - SnapshotScene::kShadowOffsetY;
constexpr double kBottom = SnapshotScene::kShadowRadius + SnapshotScene::kShadowOffsetY;
static_assert(kTop >= 0, "the shadow reaches above the picture");

// A rectangle of whole points as Qt's.
QRect qtRect(const Rect& r) {
    return {static_cast<int>(r.minX()), static_cast<int>(r.minY()), static_cast<int>(r.width()),
            static_cast<int>(r.height())};
}

bool opaqueThroughout(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(row[x]) != 255) return false;
    }
    return true;
}

} // namespace

ShadowSlices::ShadowSlices(double pixelRatio) : m_ratio(std::max(1.0, std::ceil(pixelRatio))) {
    m_image = QImage(static_cast<int>((kLeft + kWide + kRight) * m_ratio),
                     static_cast<int>((kTop + kTall + kBottom) * m_ratio), QImage::Format_ARGB32_Premultiplied);
    m_image.fill(Qt::transparent);
    QPainter painter(&m_image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(m_ratio, m_ratio);
    paintShadowLayers(painter, QRectF(kLeft, kTop, kWide, kTall), 1.0);
}

void ShadowSlices::paint(QPainter& painter, const QRectF& frame, double opacity, bool underToo) const {
    if (frame.width() < kWide || frame.height() < kTall) {
        // Too small for the slices to meet: drawn layer by layer.
        paintShadowLayers(painter, frame, opacity);
        return;
    }
    // Three columns and three rows, on the device and in the image. The
    // cuts between them lie on whole points, so that neighbouring slices
    // meet on a pixel's edge rather than both smoothing the pixel between.
    const double xs[] = {frame.left() - kLeft, std::round(frame.left() + kInner), std::round(frame.right() - kInner),
                         frame.right() + kRight};
    const double ys[] = {frame.top() - kTop, std::round(frame.top() + kInnerTop), std::round(frame.bottom() - kInner),
                         frame.bottom() + kBottom};
    const double sx[] = {0, kLeft + kInner, kLeft + kInner + 1, kLeft + kWide + kRight};
    const double sy[] = {0, kTop + kInnerTop, kTop + kInnerTop + 1, kTop + kTall + kBottom};
    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            if (row == 1 && column == 1 && !underToo) continue;
            const QRectF target(QPointF(xs[column], ys[row]), QPointF(xs[column + 1], ys[row + 1]));
            const QRectF source(QPointF(sx[column] * m_ratio, sy[row] * m_ratio),
                                QPointF(sx[column + 1] * m_ratio, sy[row + 1] * m_ratio));
            painter.drawImage(target, m_image, source);
        }
    }
    painter.restore();
}

// `image` as Qt takes an opaque image when it is opaque throughout: drawn
// as a copy rather than blended pixel by pixel. Whether it was.
bool markOpaque(QImage& image) {
    if (image.isNull() || !opaqueThroughout(image)) return false;
    // The same pixels: premultiplied ARGB with full alpha reads as RGB.
    image.reinterpretAsFormat(QImage::Format_RGB32);
    return true;
}

ScenePictures picturesOf(const SnapshotScene& scene) {
    ScenePictures out;
    out.backdrop = imageOf(scene.backdrop);
    markOpaque(out.backdrop);
    for (const auto& p : scene.pictures) {
        out.pictures.push_back(imageOf(p.picture));
        out.opaque.push_back(markOpaque(out.pictures.back()));
    }
    return out;
}

void paintSnapshotScene(QPainter& painter, const SnapshotScene& scene, const ScenePictures& pictures,
                        const ShadowSlices& shadow, double now) {
    painter.setRenderHint(QPainter::Antialiasing);
    // Smoothing a picture as it is scaled costs most of a frame; while it
    // moves its pixels change place every frame anyway, so it is smoothed
    // only where it rests.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, !scene.isMoving(now) || now <= scene.start);
    const QRectF whole(0, 0, scene.size.width, scene.size.height);
    if (!pictures.backdrop.isNull()) painter.drawImage(whole, pictures.backdrop);
    // The first picture of the batch lies on top: paint from the last.
    for (std::size_t i = scene.pictures.size(); i-- > 0;) {
        const Rect f = scene.frameAt(i, now);
        if (!f.isFinite() || f.isEmpty()) continue;
        const double scale = scene.scaleAt(i, now);
        const double opacity = scene.opacityAt(i, now);
        const bool drawn = i < pictures.pictures.size() && !pictures.pictures[i].isNull();
        painter.save();
        // The dip scales about the picture's centre.
        painter.translate(f.midX(), f.midY());
        painter.scale(scale, scale);
        painter.translate(-f.midX(), -f.midY());
        const QRectF frame(f.minX(), f.minY(), f.width(), f.height());
        // What an opaque picture covers of its shadow is never seen.
        shadow.paint(painter, frame, opacity, !drawn || !pictures.opaque[i] || opacity < 1);
        painter.setOpacity(opacity);
        if (drawn) painter.drawImage(frame, pictures.pictures[i]);
        painter.restore();
    }
}

SnapshotOverlayWidget::SnapshotOverlayWidget(std::shared_ptr<const SnapshotScene> scene)
    : m_scene(std::move(scene)), m_pictures(picturesOf(*m_scene)),
      m_shadow(std::make_unique<ShadowSlices>(m_scene->pixelsPerPoint)),
      m_moment(std::numeric_limits<double>::quiet_NaN()) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QRect SnapshotOverlayWidget::showMoment(double now) {
    m_moment = now;
    const Rect bounds = m_scene->paintedBounds(now);
    // One rectangle: Qt draws images into a rectangular clip on its
    // quickest paths.
    const QRect area = m_painted.isNull() || bounds.isNull() ? rect() : m_painted.united(qtRect(bounds));
    update(area);
    return area;
}

void SnapshotOverlayWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    double now = m_moment;
    if (std::isnan(now))
        now = platform::isInstalled() ? platform::mainQueue().now() : m_scene->start + m_scene->duration;
    paintSnapshotScene(painter, *m_scene, m_pictures, *m_shadow, now);
    const Rect bounds = m_scene->paintedBounds(now);
    m_painted = bounds.isNull() ? QRect() : qtRect(bounds);
}

void QtSnapshotView::setNeedsDisplay() {
    if (!m_overlay) return;
    if (platform::isInstalled()) m_overlay->showMoment(platform::mainQueue().now());
    else m_overlay->update();
}

std::shared_ptr<platform::View> QtSnapshotViews::makeOverlayView(std::shared_ptr<const SnapshotScene> scene) {
    return std::make_shared<QtSnapshotView>(std::move(scene));
}

} // namespace halvorin::views
