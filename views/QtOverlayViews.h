// The drag-snap overlays painted on the desktop: the zone preview card and
// the dashed ghost with its symbol and invitation, drawn from the logic's looks.
#pragma once

#include "manipulation/OverlayViews.h"
#include "platform/qt/QtView.h"

#include <QColor>
#include <QPalette>
#include <QRectF>
#include <QWidget>

#include <memory>

class QPainter;

namespace halvorin::views {

// A role's colour in `palette`: the accent is the selection highlight, the
// label colour is the window text, and the secondary label colour is the
// window text at half strength.
QColor resolve(const ColorRef& color, const QPalette& palette);

// Strokes the "square.grid.2x2" symbol, four rounded squares in a grid, in
// `box` (kept square and centred). Light weight: thin lines.
void paintSquareGrid(QPainter& painter, const QRectF& box, const QColor& color);

class ZonePreviewWidget final : public QWidget {
public:
    explicit ZonePreviewWidget(std::shared_ptr<const ZoneLook> look);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::shared_ptr<const ZoneLook> m_look;
};

class GhostWidget final : public QWidget {
public:
    explicit GhostWidget(std::shared_ptr<const GhostLook> look);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::shared_ptr<const GhostLook> m_look;
};

// The views a panel hosts; the ghost repaints when the overlay says its look changed.
class QtZoneView final : public qt::QtView {
public:
    explicit QtZoneView(std::shared_ptr<const ZoneLook> look) : QtView(new ZonePreviewWidget(std::move(look))) {}
};

class QtGhostView final : public qt::QtView {
public:
    explicit QtGhostView(std::shared_ptr<const GhostLook> look) : QtView(new GhostWidget(std::move(look))) {}
    void setNeedsDisplay() override {
        if (widget()) widget()->update();
    }
};

// The factory the program installs at start-up.
class QtOverlayViews final : public OverlayViews {
public:
    std::shared_ptr<platform::View> makeZoneView(std::shared_ptr<const ZoneLook> look) override;
    std::shared_ptr<platform::View> makeGhostView(std::shared_ptr<const GhostLook> look) override;
};

} // namespace halvorin::views
