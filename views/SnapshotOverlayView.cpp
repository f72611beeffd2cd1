// The move-snapshot overlay's painting.
#include "views/SnapshotOverlayView.h"

#include "platform/Platform.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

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

// A soft shadow under `frame`: layers of black that together reach the
// shadow's opacity under the picture and fade out over its radius.
void paintShadow(QPainter& painter, const QRectF& frame, double opacity) {
    constexpr int kLayers = 8;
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

} // namespace

void paintSnapshotScene(QPainter& painter, const SnapshotScene& scene, const QImage& backdrop,
                        const std::vector<QImage>& pictures, double now) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF whole(0, 0, scene.size.width, scene.size.height);
    if (!backdrop.isNull()) painter.drawImage(whole, backdrop);
    // The first picture of the batch lies on top: paint from the last.
    for (std::size_t i = scene.pictures.size(); i-- > 0;) {
        const Rect f = scene.frameAt(i, now);
        if (!f.isFinite() || f.isEmpty()) continue;
        const double scale = scene.scaleAt(i, now);
        const double opacity = scene.opacityAt(i, now);
        painter.save();
        // The dip scales about the picture's centre.
        painter.translate(f.midX(), f.midY());
        painter.scale(scale, scale);
        painter.translate(-f.midX(), -f.midY());
        const QRectF frame(f.minX(), f.minY(), f.width(), f.height());
        paintShadow(painter, frame, opacity);
        painter.setOpacity(opacity);
        if (i < pictures.size() && !pictures[i].isNull()) painter.drawImage(frame, pictures[i]);
        painter.restore();
    }
}

SnapshotOverlayWidget::SnapshotOverlayWidget(std::shared_ptr<const SnapshotScene> scene) : m_scene(std::move(scene)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_backdrop = imageOf(m_scene->backdrop);
    for (const auto& p : m_scene->pictures) m_pictures.push_back(imageOf(p.picture));
}

void SnapshotOverlayWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const double now = platform::isInstalled() ? platform::mainQueue().now() : m_scene->start + m_scene->duration;
    paintSnapshotScene(painter, *m_scene, m_backdrop, m_pictures, now);
}

std::shared_ptr<platform::View> QtSnapshotViews::makeOverlayView(std::shared_ptr<const SnapshotScene> scene) {
    return std::make_shared<QtSnapshotView>(std::move(scene));
}

} // namespace halvorin::views
