// The move-snapshot overlay painted with Qt: the backdrop, then each
// window's picture with its soft shadow where the spring has it now.
#pragma once

#include "engine/SnapshotScene.h"
#include "platform/qt/QtView.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QPainter;

namespace halvorin::views {

// A captured picture as a Qt image sharing its pixels (kept alive by the
// image); null for no picture.
QImage imageOf(const platform::CapturedImageRef& picture);

// The soft shadow under `frame` (painter's points) at `opacity`, drawn
// layer by layer.
void paintShadowLayers(QPainter& painter, const QRectF& frame, double opacity);

// The soft shadow under a picture, drawn once into a small image for a
// picture just large enough that its edges run straight, at `pixelRatio`
// pixels a point; any larger picture's shadow is that image's corners as
// they are and its edges stretched along the sides.
class ShadowSlices {
public:
    explicit ShadowSlices(double pixelRatio);
    // Paints the shadow under `frame` (painter's points) at `opacity`;
    // under the picture's inner part only when `underToo` (a picture that
    // does not hide it).
    void paint(QPainter& painter, const QRectF& frame, double opacity, bool underToo) const;

private:
    QImage m_image;
    double m_ratio;
};

// The pictures of a scene as Qt images, each with whether it is opaque
// throughout, found once.
struct ScenePictures {
    QImage backdrop;
    std::vector<QImage> pictures;
    std::vector<bool> opaque;
};
ScenePictures picturesOf(const SnapshotScene& scene);

// Paints `scene` as it stands at `now` (main-queue clock) in the overlay's
// own points, the backdrop filling `scene.size`; only what lies in the
// painter's clip reaches the device.
void paintSnapshotScene(QPainter& painter, const SnapshotScene& scene, const ScenePictures& pictures,
                        const ShadowSlices& shadow, double now);

class SnapshotOverlayWidget final : public QWidget {
public:
    explicit SnapshotOverlayWidget(std::shared_ptr<const SnapshotScene> scene);
    const SnapshotScene& scene() const { return *m_scene; }
    // Has the scene drawn as of `now`: only what the pictures covered when
    // last drawn and what they cover at `now` is painted again; that area
    // (the whole widget before the first drawing).
    QRect showMoment(double now);

protected:
    // Draws the scene as of the moment last asked for, else of the main
    // queue's clock.
    void paintEvent(QPaintEvent*) override;

private:
    std::shared_ptr<const SnapshotScene> m_scene;
    ScenePictures m_pictures;
    std::unique_ptr<ShadowSlices> m_shadow;
    // The moment to draw; NaN until one is asked for.
    double m_moment;
    // What the pictures covered in the last drawing; null before it.
    QRect m_painted;
};

class QtSnapshotView final : public qt::QtView {
public:
    explicit QtSnapshotView(std::shared_ptr<const SnapshotScene> scene)
        : QtSnapshotView(new SnapshotOverlayWidget(std::move(scene))) {}
    // Draws the moment of the main queue's clock.
    void setNeedsDisplay() override;

private:
    explicit QtSnapshotView(SnapshotOverlayWidget* overlay) : QtView(overlay), m_overlay(overlay) {}
    QPointer<SnapshotOverlayWidget> m_overlay;
};

// The factory the program installs at start-up.
class QtSnapshotViews final : public SnapshotViews {
public:
    std::shared_ptr<platform::View> makeOverlayView(std::shared_ptr<const SnapshotScene> scene) override;
};

} // namespace halvorin::views
