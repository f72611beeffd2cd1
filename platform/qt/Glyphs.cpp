// Our own glyphs, drawn as painter paths so that they stay sharp at any size:
// the tray's split rectangle and the symbols of the window picker.
#include "platform/qt/Glyphs.h"

#include "platform/qt/GlyphUnit.h"
#include "platform/qt/SettingsGlyphs.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace halvorin::qt {

namespace {

constexpr const char* kSplit2x1 = "rectangle.split.2x1";

struct GlyphShape {
    QPainterPath path;
    qreal stroke = 1;
};

// The glyph's lines in a square box: a landscape rounded rectangle, and for
// the split symbol a vertical line dividing it into two equal halves.
// Strokes are centred on half pixels when they are an odd number of pixels
// wide, so small tray sizes draw crisp lines instead of smeared ones.
GlyphShape shape(const std::string& name, const QRectF& box) {
    qreal side = std::min(box.width(), box.height());
    QRectF square(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    qreal stroke = std::max<qreal>(1, std::round(side / 12));
    qreal inset = stroke / 2 + std::max<qreal>(0, std::floor(side * 0.04));
    qreal width = side - 2 * inset;
    qreal height = std::round(width * 0.72);
    qreal left = square.left() + inset;
    qreal top = square.top() + std::round((side - height) / 2);
    if (static_cast<int>(stroke) % 2 == 1) top = std::floor(top) + 0.5;
    QRectF outline(left, top, width, height);
    qreal radius = std::max<qreal>(1, height * 0.2);

    GlyphShape out;
    out.stroke = stroke;
    out.path.addRoundedRect(outline, radius, radius);
    if (name == kSplit2x1) {
        qreal mid = outline.center().x();
        if (static_cast<int>(stroke) % 2 == 1) mid = std::floor(mid) + 0.5;
        else mid = std::round(mid);
        out.path.moveTo(mid, outline.top());
        out.path.lineTo(mid, outline.bottom());
    }
    return out;
}

class GlyphIconEngine final : public QIconEngine {
public:
    GlyphIconEngine(std::string name, QColor color, QString themeName = {}, std::function<void()> painted = {})
        : m_name(std::move(name)), m_color(color), m_themeName(std::move(themeName)), m_painted(std::move(painted)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        paintGlyph(*painter, m_name, rect, colorFor(mode));
        if (m_painted) m_painted();
    }

    // Trays that draw the icon themselves look this name up in the
    // desktop's icon theme.
    QString iconName() override { return m_themeName; }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        QPixmap pm(size);
        pm.fill(Qt::transparent);
        QPainter painter(&pm);
        paintGlyph(painter, m_name, QRectF(QPointF(0, 0), QSizeF(size)), colorFor(mode));
        return pm;
    }

    // Trays that copy pixmaps out of the icon (the D-Bus tray protocol) ask
    // for the sizes on offer; any size is fine, these are the usual ones.
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (int s : {16, 22, 24, 32, 48, 64, 128}) sizes.append(QSize(s, s));
        return sizes;
    }

    QIconEngine* clone() const override { return new GlyphIconEngine(m_name, m_color, m_themeName, m_painted); }
    QString key() const override { return QStringLiteral("halvorin-glyph"); }

private:
    QColor colorFor(QIcon::Mode mode) const {
        QColor c = m_color;
        if (mode == QIcon::Disabled) c.setAlphaF(c.alphaF() * 0.4f);
        return c;
    }

    std::string m_name;
    QColor m_color;
    QString m_themeName;
    std::function<void()> m_painted;
};

// --- The picker's symbols, drawn in a unit square scaled to the box.

using glyph::linePen;
using glyph::Unit;

// A star with `points` tips around `centre`, tips at `outer`, notches at `inner`.
QPainterPath starPath(QPointF centre, qreal outer, qreal inner, int points, qreal rotation) {
    QPainterPath path;
    for (int i = 0; i < points * 2; ++i) {
        const qreal r = i % 2 == 0 ? outer : inner;
        const qreal a = rotation + i * std::numbers::pi / points;
        QPointF p(centre.x() + r * std::sin(a), centre.y() - r * std::cos(a));
        if (i == 0) path.moveTo(p);
        else path.lineTo(p);
    }
    path.closeSubpath();
    return path;
}

// A four-pointed sparkle with concave sides.
QPainterPath sparklePath(QPointF c, qreal r) {
    QPainterPath path;
    const QPointF top(c.x(), c.y() - r), right(c.x() + r, c.y()), bottom(c.x(), c.y() + r), left(c.x() - r, c.y());
    const qreal pinch = r * 0.18;
    path.moveTo(top);
    path.quadTo(QPointF(c.x() + pinch, c.y() - pinch), right);
    path.quadTo(QPointF(c.x() + pinch, c.y() + pinch), bottom);
    path.quadTo(QPointF(c.x() - pinch, c.y() + pinch), left);
    path.quadTo(QPointF(c.x() - pinch, c.y() - pinch), top);
    path.closeSubpath();
    return path;
}

// A window: a rounded rectangle with the line under its title bar.
void strokeWindow(QPainter& painter, const QRectF& r, qreal stroke) {
    const qreal radius = std::min(r.width(), r.height()) * 0.16;
    painter.drawRoundedRect(r, radius, radius);
    const qreal bar = r.top() + std::max(r.height() * 0.22, stroke * 2.5);
    painter.drawLine(QPointF(r.left(), bar), QPointF(r.right(), bar));
}

// The app tile the plus, the arrow and the dashed placeholder sit in.
QRectF appTile(const Unit& u) { return u.rect(0.1, 0.1, 0.9, 0.9); }
qreal appTileRadius(const Unit& u) { return u.len(0.2); }

using Painter = void (*)(QPainter&, const Unit&, const QColor&, qreal stroke);

void squareGrid3x3(QPainter& p, const Unit& u, const QColor& c, qreal stroke) {
    // Small sizes fill the cells: outlines that thin would run together.
    const bool small = u.square.width() < 24;
    p.setPen(small ? QPen(Qt::NoPen) : linePen(c, stroke));
    p.setBrush(small ? QBrush(c) : QBrush(Qt::NoBrush));
    const qreal inset = 0.08, gap = 0.08, cell = (1 - 2 * inset - 2 * gap) / 3;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            const qreal x = inset + col * (cell + gap), y = inset + row * (cell + gap);
            p.drawRoundedRect(u.rect(x, y, x + cell, y + cell), u.len(cell * 0.25), u.len(cell * 0.25));
        }
}

void sparkles(QPainter& p, const Unit& u, const QColor& c, qreal) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(sparklePath(u.at(0.4, 0.58), u.len(0.36)));
    p.drawPath(sparklePath(u.at(0.78, 0.2), u.len(0.17)));
    p.drawPath(sparklePath(u.at(0.8, 0.78), u.len(0.11)));
}

void windowOnRectangle(QPainter& p, const Unit& u, const QColor& c, qreal stroke) {
    p.setPen(linePen(c, stroke));
    p.setBrush(Qt::NoBrush);
    const QRectF front = u.rect(0.06, 0.34, 0.7, 0.86);
    const QRectF back = u.rect(0.3, 0.14, 0.94, 0.64);
    // The rectangle behind shows only where the window does not cover it.
    QPainterPath outside;
    outside.addRect(u.square.adjusted(-stroke, -stroke, stroke, stroke));
    QPainterPath cover;
    cover.addRect(front.adjusted(-stroke, -stroke, stroke, stroke));
    p.save();
    p.setClipPath(outside.subtracted(cover));
    const qreal radius = back.height() * 0.16;
    p.drawRoundedRect(back, radius, radius);
    p.restore();
    strokeWindow(p, front, stroke);
}

void window(QPainter& p, const Unit& u, const QColor& c, qreal stroke) {
    p.setPen(linePen(c, stroke));
    p.setBrush(Qt::NoBrush);
    strokeWindow(p, u.rect(0.08, 0.18, 0.92, 0.82), stroke);
}

void arrowUpForwardApp(QPainter& p, const Unit& u, const QColor& c, qreal stroke) {
    p.setPen(linePen(c, stroke));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(appTile(u), appTileRadius(u), appTileRadius(u));
    p.drawLine(u.at(0.36, 0.64), u.at(0.64, 0.36));
    QPainterPath head;
    head.moveTo(u.at(0.4, 0.36));
    head.lineTo(u.at(0.64, 0.36));
    head.lineTo(u.at(0.64, 0.6));
    p.drawPath(head);
}

void plusApp(QPainter& p, const Unit& u, const QColor& c, qreal stroke) {
    p.setPen(linePen(c, stroke));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(appTile(u), appTileRadius(u), appTileRadius(u));
    p.drawLine(u.at(0.5, 0.32), u.at(0.5, 0.68));
    p.drawLine(u.at(0.32, 0.5), u.at(0.68, 0.5));
}

void appDashed(QPainter& p, const Unit& u, const QColor& c, qreal stroke) {
    QPen pen = linePen(c, stroke);
    pen.setCapStyle(Qt::FlatCap);
    pen.setDashPattern({2.5, 2});
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(appTile(u), appTileRadius(u), appTileRadius(u));
}

void starFill(QPainter& p, const Unit& u, const QColor& c, qreal) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(starPath(u.at(0.5, 0.54), u.len(0.48), u.len(0.2), 5, 0));
}

void eye(QPainter& p, const Unit& u, const QColor& c, qreal stroke) {
    p.setPen(linePen(c, stroke));
    p.setBrush(Qt::NoBrush);
    QPainterPath almond;
    almond.moveTo(u.at(0.04, 0.5));
    almond.cubicTo(u.at(0.26, 0.16), u.at(0.74, 0.16), u.at(0.96, 0.5));
    almond.cubicTo(u.at(0.74, 0.84), u.at(0.26, 0.84), u.at(0.04, 0.5));
    p.drawPath(almond);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(u.at(0.5, 0.5), u.len(0.15), u.len(0.15));
}

void magnifyingGlass(QPainter& p, const Unit& u, const QColor& c, qreal stroke) {
    p.setPen(linePen(c, stroke));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(u.at(0.42, 0.42), u.len(0.3), u.len(0.3));
    p.setPen(linePen(c, stroke * 1.4));
    p.drawLine(u.at(0.64, 0.64), u.at(0.9, 0.9));
}

// Two arrows that trade places: one pointing to the trailing end above (or
// down on the left), one to the leading end below (or up on the right).
void arrowPair(QPainter& p, const Unit& u, const QColor& c, qreal stroke, bool horizontal) {
    p.setPen(linePen(c, stroke));
    p.setBrush(Qt::NoBrush);
    // Drawn as left/right arrows; the vertical pair is the same turned a quarter.
    auto at = [&](qreal x, qreal y) { return horizontal ? u.at(x, y) : u.at(y, 1 - x); };
    p.drawLine(at(0.14, 0.32), at(0.86, 0.32));
    QPainterPath heads;
    heads.moveTo(at(0.68, 0.14));
    heads.lineTo(at(0.86, 0.32));
    heads.lineTo(at(0.68, 0.5));
    heads.moveTo(at(0.32, 0.5));
    heads.lineTo(at(0.14, 0.68));
    heads.lineTo(at(0.32, 0.86));
    p.drawLine(at(0.14, 0.68), at(0.86, 0.68));
    p.drawPath(heads);
}

void arrowLeftArrowRight(QPainter& p, const Unit& u, const QColor& c, qreal stroke) {
    arrowPair(p, u, c, stroke, true);
}

void arrowUpArrowDown(QPainter& p, const Unit& u, const QColor& c, qreal stroke) { arrowPair(p, u, c, stroke, false); }

struct Drawn {
    const char* name;
    Painter paint;
    qreal strokeShare; // line width as a share of the side
};

const Drawn kDrawn[] = {
    {"square.grid.3x3", squareGrid3x3, 1.0 / 14},
    {"sparkles", sparkles, 0},
    {"macwindow.on.rectangle", windowOnRectangle, 1.0 / 13},
    {"macwindow", window, 1.0 / 13},
    {"arrow.up.forward.app", arrowUpForwardApp, 1.0 / 12},
    {"plus.app", plusApp, 1.0 / 22},
    {"app.dashed", appDashed, 1.0 / 16},
    {"star.fill", starFill, 0},
    {"eye", eye, 1.0 / 12},
    {"magnifyingglass", magnifyingGlass, 1.0 / 10},
    {"arrow.left.arrow.right", arrowLeftArrowRight, 1.0 / 7},
    {"arrow.up.arrow.down", arrowUpArrowDown, 1.0 / 7},
};

const Drawn* drawn(const std::string& name) {
    for (const auto& d : kDrawn)
        if (name == d.name) return &d;
    return nullptr;
}

} // namespace

bool hasGlyph(const std::string& name) { return name == kSplit2x1 || drawn(name) || hasSettingsGlyph(name); }

void paintGlyph(QPainter& painter, const std::string& name, const QRectF& box, const QColor& color) {
    if (box.width() <= 0 || box.height() <= 0) return;
    if (hasSettingsGlyph(name)) {
        const qreal side = std::min(box.width(), box.height());
        paintSettingsGlyph(painter, name, QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side),
                           color);
        return;
    }
    if (const Drawn* d = drawn(name)) {
        const qreal side = std::min(box.width(), box.height());
        const Unit u{QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side)};
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, true);
        d->paint(painter, u, color, std::max<qreal>(1, side * d->strokeShare));
        painter.restore();
        return;
    }
    GlyphShape s = shape(name, box);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(color, s.stroke);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(s.path);
    painter.restore();
}

QImage renderGlyph(const std::string& name, int size, const QColor& color) {
    QImage image(std::max(1, size), std::max(1, size), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintGlyph(painter, name, QRectF(0, 0, image.width(), image.height()), color);
    painter.end();
    return image;
}

QIcon glyphIcon(const std::string& name, const QColor& color) { return QIcon(new GlyphIconEngine(name, color)); }

QIcon trayGlyphIcon(const std::string& name, const QColor& color, const QString& themeName,
                    std::function<void()> painted) {
    return QIcon(new GlyphIconEngine(name, color, themeName, std::move(painted)));
}

} // namespace halvorin::qt
