// The program's icon, drawn from the same figures as its installed file
// (a 64-unit square).
#include "views/AppIcon.h"

#include <QIconEngine>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace halvorin::views {

// Maps the 64-unit drawing onto the largest centred square. A box of 128 by 64 gives a side of 64,
// a unit of 1 and an origin 32 to the right of the box's left edge.
void paintAppIcon(QPainter& painter, const QRectF& box) {
    const qreal side = std::min(box.width(), box.height());
    const qreal unit = side / 64;
    const QPointF origin(box.center().x() - side / 2, box.center().y() - side / 2);
    const auto rect = [&](qreal x, qreal y, qreal w, qreal h) {
        return QRectF(origin.x() + x * unit, origin.y() + y * unit, w * unit, h * unit);
    };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x2b, 0x3a, 0x55));
    painter.drawRoundedRect(rect(2, 8, 60, 48), 10 * unit, 10 * unit);
    // The pen straddles the outline by 2 units each way, so the frame covers 7 to 57 across,
    // within the dark shape's 2 to 62.
    QPen line(Qt::white, 4 * unit);
    painter.setPen(line);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(rect(9, 15, 46, 34), 6 * unit, 6 * unit);
    // The split stands at 9 + 46 / 2 = 32 and runs from the frame's top line at 15 to its bottom
    // line at 49.
    painter.drawLine(QPointF(origin.x() + 32 * unit, origin.y() + 15 * unit),
                     QPointF(origin.x() + 32 * unit, origin.y() + 49 * unit));
    painter.restore();
}

// The size is rounded to whole device pixels: 112 points at 1.25 give 140.
QPixmap appIconPixmap(int points, qreal scale) {
    const int pixels = static_cast<int>(std::lround(points * scale));
    QPixmap pixmap(pixels, pixels);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        paintAppIcon(painter, QRectF(0, 0, pixels, pixels));
    }
    // Set only after painting: set earlier, it would scale the painter too, and the icon would be
    // drawn too large for the pixmap.
    pixmap.setDevicePixelRatio(scale);
    return pixmap;
}

namespace {

class AppIconEngine final : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        paintAppIcon(*painter, rect);
    }
    QIconEngine* clone() const override { return new AppIconEngine; }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap out(size);
        out.fill(Qt::transparent);
        QPainter painter(&out);
        paint(&painter, QRect(QPoint(), size), mode, state);
        return out;
    }
};

} // namespace

// The QIcon owns the engine and deletes it.
QIcon appIcon() { return QIcon(new AppIconEngine); }

} // namespace halvorin::views
