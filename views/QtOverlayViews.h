// The drag-snap overlays painted on the desktop: the zone preview card and
// the dashed ghost with its symbol and invitation, drawn from the logic's looks.
#pragma once

#include "manipulation/OverlayViews.h"
#include "platform/qt/QtView.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QRectF>
#include <QRegion>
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

// Where nothing shows through a panel (no compositing manager), the
// overlays are drawn as outlines on a shaped window instead of cards: the
// zone preview as a ring in the accent colour, the ghost as its outline
// dashed in the accent colour, with the symbol and the invitation on a small
// badge in the middle.
inline constexpr double kZoneOutlineWidth = 4;
inline constexpr double kGhostOutlineWidth = 3;

// The region each outline covers in a view of `size`.
QRegion zoneOutlineShape(const ZoneLook& look, QSize size);
QRegion ghostOutlineShape(const GhostLook& look, QSize size, const QFont& font);
// The ghost's badge behind its symbol and invitation, in its outline form.
QRectF ghostBadge(const GhostLook& look, QSize size, const QFont& font);

class ZonePreviewWidget final : public QWidget {
public:
    explicit ZonePreviewWidget(std::shared_ptr<const ZoneLook> look);
    void setOutlined(bool outlined);
    const ZoneLook* look() const { return m_look.get(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::shared_ptr<const ZoneLook> m_look;
    bool m_outlined = false;
};

class GhostWidget final : public QWidget {
public:
    explicit GhostWidget(std::shared_ptr<const GhostLook> look);
    void setOutlined(bool outlined);
    const GhostLook* look() const { return m_look.get(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void paintCaption(QPainter& painter, const QColor& color);

    std::shared_ptr<const GhostLook> m_look;
    bool m_outlined = false;
};

// The views a panel hosts; the ghost repaints when the overlay says its look changed.
class QtZoneView final : public qt::QtView {
public:
    explicit QtZoneView(std::shared_ptr<const ZoneLook> look) : QtView(new ZonePreviewWidget(std::move(look))) {}
    QRegion outlineShape(QSize size) const override;
    void setOutlined(bool outlined) override;
};

class QtGhostView final : public qt::QtView {
public:
    explicit QtGhostView(std::shared_ptr<const GhostLook> look) : QtView(new GhostWidget(std::move(look))) {}
    void setNeedsDisplay() override {
        if (widget()) widget()->update();
    }
    QRegion outlineShape(QSize size) const override;
    void setOutlined(bool outlined) override;
};

// The factory the program installs at start-up.
class QtOverlayViews final : public OverlayViews {
public:
    std::shared_ptr<platform::View> makeZoneView(std::shared_ptr<const ZoneLook> look) override;
    std::shared_ptr<platform::View> makeGhostView(std::shared_ptr<const GhostLook> look) override;
    std::shared_ptr<platform::View> makeSwitchPillView(std::shared_ptr<const SwitchPillLook> look,
                                                       std::function<void()> press,
                                                       std::function<void()> drag) override;
    std::shared_ptr<platform::View> makeLayoutBarView(std::shared_ptr<const LayoutBarModel> model) override;
    std::shared_ptr<platform::View> makeDividerHandleView(std::shared_ptr<HandleView> handle) override;
};

} // namespace halvorin::views
