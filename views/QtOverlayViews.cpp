// Painting the zone preview and the ghost with QPainter.
#include "views/QtOverlayViews.h"

#include "views/DividerHandleView.h"
#include "views/QtLayoutBarView.h"
#include "views/SwitchPillView.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPen>
#include <QPolygon>

#include <algorithm>
#include <cmath>

namespace halvorin::views {

namespace {
// Scales the alpha the colour already has instead of replacing it: a colour at 0.5 with `alpha`
// 0.5 ends at 0.25. The clamp keeps the product in the 0 to 1 range that setAlphaF accepts.
QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(static_cast<float>(std::clamp(c.alphaF() * alpha, 0.0, 1.0)));
    return c;
}

QFont::Weight qtWeight(FontWeight weight) {
    switch (weight) {
    case FontWeight::light: return QFont::Light;
    case FontWeight::regular: return QFont::Normal;
    case FontWeight::medium: return QFont::Medium;
    }
    // Reached only by a value outside the enumerators above.
    return QFont::Normal;
}

// A rectangle in a view of height `height` whose own y grows upwards, in
// Qt's coordinates (y down).
QRectF fromUpwards(const Rect& r, double height) { return QRectF(r.minX(), height - r.maxY(), r.width(), r.height()); }

// A region holds whole pixels, so toPolygon rounds the path's points and the edge is not
// antialiased. Winding fill keeps places where parts of one polygon overlap filled; the odd-even
// rule would cut holes there.
QRegion regionOf(const QPainterPath& path) {
    QRegion out;
    for (const QPolygonF& polygon : path.toFillPolygons()) out += QRegion(polygon.toPolygon(), Qt::WindingFill);
    return out;
}

// Limits the radius to half the shorter side and to no less than 0. A 10 by 40 rectangle asked for
// radius 16 gets 5, and callers may pass a radius that went negative when they subtracted a line
// width.
QPainterPath roundedRect(const QRectF& r, qreal radius) {
    QPainterPath path;
    radius = std::max<qreal>(0, std::min(radius, std::min(r.width(), r.height()) / 2));
    path.addRoundedRect(r, radius, radius);
    return path;
}

// The ghost's outline path in the view's coordinates, and its corner radius.
std::pair<QRectF, qreal> ghostPath(const ShapeLayer& outline, double viewHeight) {
    // Two flips are needed: the frame is placed in the view, while the path is placed in the
    // frame. In a view 100 high, a frame at (10, 20) sized 60 by 50 has its top at 30; a path at
    // (5, 5) sized 50 by 30 has its top at 15 in that frame, so it lands at (15, 45) in the view.
    const QRectF layer = fromUpwards(outline.frame, viewHeight);
    const QRectF path = fromUpwards(outline.path, outline.frame.height()).translated(layer.topLeft());
    return {path, std::min<qreal>(outline.cornerRadius, std::min(path.width(), path.height()) / 2)};
}

QFont captionFont(const GhostLook& look, QFont font) {
    // Qt takes only pixel sizes above zero, hence the floor of 1. The size is rounded to a whole
    // pixel, so 12.6 becomes 13. Measuring and painting both go through this font, which keeps the
    // badge and its caption in step.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(look.labelPointSize))));
    font.setWeight(qtWeight(look.labelWeight));
    return font;
}
} // namespace

QRegion zoneOutlineShape(const ZoneLook& look, QSize size) {
    const QRectF bounds(QPointF(0, 0), QSizeF(size));
    if (bounds.isEmpty()) return {};
    // The ring is never thicker than half the shorter side, so the inner rectangle cannot turn
    // inside out. At 6 by 100 the width drops from 4 to 3, the hole has no width left and the
    // whole area stays covered.
    const qreal w = std::min<qreal>(kZoneOutlineWidth, std::min(bounds.width(), bounds.height()) / 2);
    // Taking the line width off the inner radius gives both curves the same centre, so the ring
    // stays equally thick round the corners.
    return regionOf(roundedRect(bounds, look.cornerRadius)) -
           regionOf(roundedRect(bounds.adjusted(w, w, -w, -w), look.cornerRadius - w));
}

// The wider of symbol and caption sets the width, with 12 of padding on each side. A symbol of 30,
// a caption 100 wide and 14 high, and a spacing of 6 give a badge of 124 by 74. The height adds up
// the same column that paintCaption centres, so a change to one must be made in the other.
QRectF ghostBadge(const GhostLook& look, QSize size, const QFont& font) {
    const QFontMetricsF metrics(captionFont(look, font));
    const qreal pad = 12;
    const qreal width = std::max<qreal>(look.symbolPointSize,
                                        metrics.horizontalAdvance(QString::fromStdString(look.label))) +
                        2 * pad;
    const qreal height = look.symbolPointSize + look.spacing + metrics.height() + 2 * pad;
    return QRectF(size.width() / 2.0 - width / 2, size.height() / 2.0 - height / 2, width, height);
}

QRegion ghostOutlineShape(const GhostLook& look, QSize size, const QFont& font) {
    if (size.isEmpty()) return {};
    QRegion out;
    const ShapeLayer& outline = look.outline;
    // Without a usable path the dashes are left out, but the badge below is still added.
    if (!outline.path.isEmpty() && outline.path.isFinite()) {
        const auto [path, radius] = ghostPath(outline, size.height());
        QPainterPathStroker stroker;
        stroker.setWidth(kGhostOutlineWidth);
        stroker.setCapStyle(Qt::FlatCap);
        QList<qreal> dashes;
        // The stroker counts dashes in line widths, so a dash of 6 becomes 2 at a width of 3.
        for (double d : outline.lineDashPattern) dashes.append(d / kGhostOutlineWidth);
        // Qt expects pairs of dash and gap; an odd list is doubled so that it pairs up.
        if (dashes.size() % 2 == 1) dashes.append(dashes);
        if (!dashes.isEmpty()) stroker.setDashPattern(dashes);
        // The line lies inside the path's edge, as the card's border does.
        const qreal half = kGhostOutlineWidth / 2;
        // A stroke reaches half its width to each side of its path. Moving the path in by 1.5 puts
        // the outer edge of the 3 wide line on the original edge, and the radius shrinks by the
        // same amount.
        out += regionOf(stroker.createStroke(roundedRect(path.adjusted(half, half, -half, -half), radius - half)));
    }
    // Rectangle and corner radius must match the badge GhostWidget::paintEvent draws, or the
    // window would cut into it or show accent colour around it.
    QPainterPath badge;
    badge.addRoundedRect(ghostBadge(look, size, font), 10, 10);
    out += regionOf(badge);
    return out;
}

// The role's alpha multiplies the palette colour's own. A secondary label with alpha 0.8 is
// painted at 0.4 when the window text is opaque.
QColor resolve(const ColorRef& color, const QPalette& palette) {
    switch (color.color) {
    case SemanticColor::accent: return withAlpha(palette.color(QPalette::Highlight), color.alpha);
    case SemanticColor::label: return withAlpha(palette.color(QPalette::WindowText), color.alpha);
    case SemanticColor::secondaryLabel: return withAlpha(palette.color(QPalette::WindowText), 0.5 * color.alpha);
    }
    return {};
}

void paintSquareGrid(QPainter& painter, const QRectF& box, const QColor& color) {
    qreal side = std::min(box.width(), box.height());
    if (side <= 0) return;
    QRectF square(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    // Line, gap and corners scale with the side, but the line never gets thinner than 1. A side of
    // 36 gives a line of 2, a gap of 5.04, an inset of 2.44 and cells of 13.04.
    qreal stroke = std::max<qreal>(1, side / 18);
    qreal gap = side * 0.14;
    // Half the line width is part of the inset because the pen is centred on each cell's edge;
    // without it the outer lines would come closer to the box's edge, or past it.
    qreal inset = stroke / 2 + side * 0.04;
    qreal cell = (side - 2 * inset - gap) / 2;
    qreal radius = cell * 0.22;
    // Pen, brush and render hint are put back at the end, so callers keep their own painter state.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(color, stroke, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 2; ++col)
            painter.drawRoundedRect(QRectF(square.left() + inset + col * (cell + gap),
                                           square.top() + inset + row * (cell + gap), cell, cell),
                                    radius, radius);
    painter.restore();
}

ZonePreviewWidget::ZonePreviewWidget(std::shared_ptr<const ZoneLook> look) : m_look(std::move(look)) {
    // The corners outside the rounded card must stay see-through, so Qt may not fill the widget's
    // rectangle before paintEvent runs.
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
}

void ZonePreviewWidget::setOutlined(bool outlined) {
    if (outlined == m_outlined) return;
    m_outlined = outlined;
    update();
}

void ZonePreviewWidget::paintEvent(QPaintEvent*) {
    // A null look paints nothing.
    if (!m_look) return;
    const ZoneLook& look = *m_look;
    QPainter painter(this);
    if (m_outlined) {
        // The window is shaped to the ring: all of it shows the border's colour, opaque.
        QColor ring = resolve(look.border, palette());
        ring.setAlpha(255);
        painter.fillRect(rect(), ring);
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    QRectF bounds = rect();
    qreal radius = std::min<qreal>(look.cornerRadius, std::min(bounds.width(), bounds.height()) / 2);

    // The card clips everything to its rounded corners.
    QPainterPath card;
    card.addRoundedRect(bounds, radius, radius);
    painter.setClipPath(card);

    // Gradient points are in the card's unit square with y up; the gradient
    // stretches with the card, so its bands run corner to corner.
    auto unit = [](Point u) { return QPointF(u.x, 1 - u.y); };
    // A start of (0, 1), the top left with y up, becomes (0, 0) in Qt's object coordinates.
    QLinearGradient gradient(unit(look.gradientStart), unit(look.gradientEnd));
    gradient.setCoordinateMode(QGradient::ObjectMode);
    gradient.setColorAt(0, resolve(look.gradientFrom, palette()));
    gradient.setColorAt(1, resolve(look.gradientTo, palette()));
    painter.fillPath(card, gradient);

    // A layer's border lies inside its bounds.
    qreal w = look.borderWidth;
    // The check matters because Qt draws a pen of width 0 as a one pixel hairline, not as no line.
    if (w > 0) {
        painter.setPen(QPen(resolve(look.border, palette()), w));
        painter.setBrush(Qt::NoBrush);
        // The pen is centred on the rectangle drawn, which sits half a width inside the card. With
        // a card radius of 12 and a border of 2, a radius of 11 makes the border's outer edge
        // follow the card's corner.
        qreal inner = std::max<qreal>(0, radius - w / 2);
        painter.drawRoundedRect(bounds.adjusted(w / 2, w / 2, -w / 2, -w / 2), inner, inner);
    }
}

GhostWidget::GhostWidget(std::shared_ptr<const GhostLook> look) : m_look(std::move(look)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
}

void GhostWidget::setOutlined(bool outlined) {
    if (outlined == m_outlined) return;
    m_outlined = outlined;
    update();
}

void GhostWidget::paintEvent(QPaintEvent*) {
    if (!m_look) return;
    const GhostLook& look = *m_look;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const ShapeLayer& outline = look.outline;
    if (m_outlined) {
        // The window is shaped to the dashes and the badge: the dashes are
        // the accent colour, which shows on dark and light desktops alike;
        // the badge is a small card with the caption.
        QColor accent = palette().color(QPalette::Highlight);
        accent.setAlpha(255);
        // Nothing here draws separate dashes: the window's shape from ghostOutlineShape cuts them
        // out of this fill.
        painter.fillRect(rect(), accent);
        const QColor ink = palette().color(QPalette::WindowText);
        // QtGhostView::outlineShape passes this widget's font as well, so the badge painted here
        // has the size of the one in the region.
        const QRectF badge = ghostBadge(look, size(), font());
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(QPalette::Window));
        painter.drawRoundedRect(badge, 10, 10);
        paintCaption(painter, ink);
        return;
    }

    if (!outline.path.isEmpty() && outline.path.isFinite()) {
        QRectF layer = fromUpwards(outline.frame, height());
        QRectF path = fromUpwards(outline.path, outline.frame.height()).translated(layer.topLeft());
        qreal radius = std::min<qreal>(outline.cornerRadius, std::min(path.width(), path.height()) / 2);
        QPen pen(resolve(outline.stroke, palette()), outline.lineWidth, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
        // Qt measures dashes in line widths; the look gives them in points.
        QList<qreal> dashes;
        // The floor avoids a division by zero when the line width is 0.
        qreal unit = std::max<qreal>(outline.lineWidth, 1e-3);
        for (double d : outline.lineDashPattern) dashes.append(d / unit);
        if (dashes.size() % 2 == 1) dashes.append(dashes); // an odd pattern repeats once to pair up
        // The pen was made for a custom pattern; with no lengths given it falls back to an
        // unbroken line.
        if (dashes.isEmpty()) pen.setStyle(Qt::SolidLine);
        else pen.setDashPattern(dashes);
        painter.setPen(pen);
        painter.setBrush(resolve(outline.fill, palette()));
        // Here the pen straddles the path's edge, unlike the outlined form, which keeps its line
        // inside it.
        painter.drawRoundedRect(path, radius, radius);
    }

    paintCaption(painter, resolve(look.captionColor, palette()));
}

// Reads the look without a null check, so it may only be called after paintEvent has made sure
// there is one.
void GhostWidget::paintCaption(QPainter& painter, const QColor& caption) {
    const GhostLook& look = *m_look;
    // The symbol above the invitation, centred as one column.
    const QFont font = captionFont(look, this->font());
    QFontMetricsF metrics(font);
    QString label = QString::fromStdString(look.label);
    qreal symbol = look.symbolPointSize;
    qreal total = symbol + look.spacing + metrics.height();
    // In a view 100 high a column of 50 starts at 25. When the column is taller than the view,
    // `top` is negative and the overflow is split evenly between top and bottom.
    qreal top = (height() - total) / 2;
    paintSquareGrid(painter, QRectF(width() / 2.0 - symbol / 2, top, symbol, symbol), caption);
    painter.setFont(font);
    painter.setPen(caption);
    // The line spans the full width so that the text can be centred in it. It is kept to a single
    // line because ghostBadge measures the caption as one.
    QRectF line(0, top + symbol + look.spacing, width(), metrics.height());
    painter.drawText(line, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, label);
}

QRegion QtZoneView::outlineShape(QSize size) const {
    // The cast relies on the constructor having handed QtView a ZonePreviewWidget. Without a
    // widget or a look the region is empty.
    auto* w = static_cast<ZonePreviewWidget*>(widget());
    return w && w->look() ? zoneOutlineShape(*w->look(), size) : QRegion();
}

void QtZoneView::setOutlined(bool outlined) {
    if (auto* w = static_cast<ZonePreviewWidget*>(widget())) w->setOutlined(outlined);
}

QRegion QtGhostView::outlineShape(QSize size) const {
    auto* w = static_cast<GhostWidget*>(widget());
    return w && w->look() ? ghostOutlineShape(*w->look(), size, w->font()) : QRegion();
}

void QtGhostView::setOutlined(bool outlined) {
    if (auto* w = static_cast<GhostWidget*>(widget())) w->setOutlined(outlined);
}

// The view shares the look instead of copying it, so a repaint shows the values the look holds at
// that moment.
std::shared_ptr<platform::View> QtOverlayViews::makeZoneView(std::shared_ptr<const ZoneLook> look) {
    return std::make_shared<QtZoneView>(std::move(look));
}

std::shared_ptr<platform::View> QtOverlayViews::makeGhostView(std::shared_ptr<const GhostLook> look) {
    return std::make_shared<QtGhostView>(std::move(look));
}

std::shared_ptr<platform::View> QtOverlayViews::makeSwitchPillView(std::shared_ptr<const SwitchPillLook> look,
                                                                   std::function<void()> press,
                                                                   std::function<void()> drag) {
    return std::make_shared<QtSwitchPillView>(std::move(look), std::move(press), std::move(drag));
}

std::shared_ptr<platform::View> QtOverlayViews::makeLayoutBarView(std::shared_ptr<const LayoutBarModel> model) {
    return std::make_shared<QtLayoutBarView>(std::move(model));
}

std::shared_ptr<platform::View> QtOverlayViews::makeDividerHandleView(std::shared_ptr<HandleView> handle) {
    return std::make_shared<QtDividerHandleView>(std::move(handle));
}

} // namespace halvorin::views
