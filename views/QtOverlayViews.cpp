// Painting the zone preview and the ghost with QPainter.
#include "views/QtOverlayViews.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace halvorin::views {

namespace {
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
    return QFont::Normal;
}

// A rectangle in a view of height `height` whose own y grows upwards, in
// Qt's coordinates (y down).
QRectF fromUpwards(const Rect& r, double height) { return QRectF(r.minX(), height - r.maxY(), r.width(), r.height()); }
} // namespace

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
    qreal stroke = std::max<qreal>(1, side / 18);
    qreal gap = side * 0.14;
    qreal inset = stroke / 2 + side * 0.04;
    qreal cell = (side - 2 * inset - gap) / 2;
    qreal radius = cell * 0.22;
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
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
}

void ZonePreviewWidget::paintEvent(QPaintEvent*) {
    if (!m_look) return;
    const ZoneLook& look = *m_look;
    QPainter painter(this);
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
    QLinearGradient gradient(unit(look.gradientStart), unit(look.gradientEnd));
    gradient.setCoordinateMode(QGradient::ObjectMode);
    gradient.setColorAt(0, resolve(look.gradientFrom, palette()));
    gradient.setColorAt(1, resolve(look.gradientTo, palette()));
    painter.fillPath(card, gradient);

    // A layer's border lies inside its bounds.
    qreal w = look.borderWidth;
    if (w > 0) {
        painter.setPen(QPen(resolve(look.border, palette()), w));
        painter.setBrush(Qt::NoBrush);
        qreal inner = std::max<qreal>(0, radius - w / 2);
        painter.drawRoundedRect(bounds.adjusted(w / 2, w / 2, -w / 2, -w / 2), inner, inner);
    }
}

GhostWidget::GhostWidget(std::shared_ptr<const GhostLook> look) : m_look(std::move(look)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
}

void GhostWidget::paintEvent(QPaintEvent*) {
    if (!m_look) return;
    const GhostLook& look = *m_look;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const ShapeLayer& outline = look.outline;

    if (!outline.path.isEmpty() && outline.path.isFinite()) {
        QRectF layer = fromUpwards(outline.frame, height());
        QRectF path = fromUpwards(outline.path, outline.frame.height()).translated(layer.topLeft());
        qreal radius = std::min<qreal>(outline.cornerRadius, std::min(path.width(), path.height()) / 2);
        QPen pen(resolve(outline.stroke, palette()), outline.lineWidth, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
        // Qt measures dashes in line widths; the look gives them in points.
        QList<qreal> dashes;
        qreal unit = std::max<qreal>(outline.lineWidth, 1e-3);
        for (double d : outline.lineDashPattern) dashes.append(d / unit);
        if (dashes.size() % 2 == 1) dashes.append(dashes); // an odd pattern repeats once to pair up
        if (dashes.isEmpty()) pen.setStyle(Qt::SolidLine);
        else pen.setDashPattern(dashes);
        painter.setPen(pen);
        painter.setBrush(resolve(outline.fill, palette()));
        painter.drawRoundedRect(path, radius, radius);
    }

    // The symbol above the invitation, centred as one column.
    QColor caption = resolve(look.captionColor, palette());
    QFont font = this->font();
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(look.labelPointSize))));
    font.setWeight(qtWeight(look.labelWeight));
    QFontMetricsF metrics(font);
    QString label = QString::fromStdString(look.label);
    qreal symbol = look.symbolPointSize;
    qreal total = symbol + look.spacing + metrics.height();
    qreal top = (height() - total) / 2;
    paintSquareGrid(painter, QRectF(width() / 2.0 - symbol / 2, top, symbol, symbol), caption);
    painter.setFont(font);
    painter.setPen(caption);
    QRectF line(0, top + symbol + look.spacing, width(), metrics.height());
    painter.drawText(line, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, label);
}

std::shared_ptr<platform::View> QtOverlayViews::makeZoneView(std::shared_ptr<const ZoneLook> look) {
    return std::make_shared<QtZoneView>(std::move(look));
}

std::shared_ptr<platform::View> QtOverlayViews::makeGhostView(std::shared_ptr<const GhostLook> look) {
    return std::make_shared<QtGhostView>(std::move(look));
}

} // namespace halvorin::views
