// The move-snapshot overlay painted with Qt: the backdrop, then each
// window's picture with its soft shadow where the spring has it now.
#pragma once

#include "engine/SnapshotScene.h"
#include "platform/qt/QtView.h"

#include <QImage>
#include <QWidget>

#include <memory>
#include <vector>

class QPainter;

namespace halvorin::views {

// A captured picture as a Qt image sharing its pixels (kept alive by the
// image); null for no picture.
QImage imageOf(const platform::CapturedImageRef& picture);

// Paints `scene` as it stands at `now` (main-queue clock) in the overlay's
// own points, the backdrop filling `scene.size`.
void paintSnapshotScene(QPainter& painter, const SnapshotScene& scene, const QImage& backdrop,
                        const std::vector<QImage>& pictures, double now);

class SnapshotOverlayWidget final : public QWidget {
public:
    explicit SnapshotOverlayWidget(std::shared_ptr<const SnapshotScene> scene);
    const SnapshotScene& scene() const { return *m_scene; }

protected:
    // Draws the scene as of the main queue's clock.
    void paintEvent(QPaintEvent*) override;

private:
    std::shared_ptr<const SnapshotScene> m_scene;
    QImage m_backdrop;
    std::vector<QImage> m_pictures;
};

class QtSnapshotView final : public qt::QtView {
public:
    explicit QtSnapshotView(std::shared_ptr<const SnapshotScene> scene)
        : QtView(new SnapshotOverlayWidget(std::move(scene))) {}
    void setNeedsDisplay() override {
        if (widget()) widget()->update();
    }
};

// The factory the program installs at start-up.
class QtSnapshotViews final : public SnapshotViews {
public:
    std::shared_ptr<platform::View> makeOverlayView(std::shared_ptr<const SnapshotScene> scene) override;
};

} // namespace halvorin::views
