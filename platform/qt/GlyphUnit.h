// The drawing frame our glyphs share: unit coordinates (0..1, y down) mapped
// into the square a glyph is drawn in, and the round-capped pen of its lines.
#pragma once

#include <QColor>
#include <QPen>
#include <QPointF>
#include <QRectF>

namespace halvorin::qt::glyph {

struct Unit {
    QRectF square;
    QPointF at(qreal x, qreal y) const {
        return {square.left() + x * square.width(), square.top() + y * square.height()};
    }
    QRectF rect(qreal x0, qreal y0, qreal x1, qreal y1) const { return QRectF(at(x0, y0), at(x1, y1)); }
    qreal len(qreal u) const { return u * square.width(); }
};

inline QPen linePen(const QColor& color, qreal width) {
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

} // namespace halvorin::qt::glyph
