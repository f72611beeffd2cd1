// The settings window's glyphs, drawn in a unit square scaled to the box.
#include "platform/qt/SettingsGlyphs.h"

#include "platform/qt/GlyphUnit.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace halvorin::qt {

namespace {

using glyph::linePen;
using glyph::Unit;

// One twelfth of the box, but never under one unit: a box of 24 gives 2, while a box of 9 would
// give 0.75 and gets 1, so small glyphs keep a visible line.
qreal strokeOf(const Unit& u) { return std::max<qreal>(1, u.len(1.0 / 12)); }

// One closed outline runs round all the teeth, and the hub is a circle drawn with the same pen.
// With no brush set, the background shows through the body and the hub.
void gear(QPainter& p, const Unit& u, const QColor& c) {
    constexpr int teeth = 8;
    QPainterPath outline;
    const QPointF centre = u.at(0.5, 0.5);
    for (int i = 0; i < teeth * 4; ++i) {
        // Each tooth: two points out, two points in.
        const qreal r = (i % 4 == 1 || i % 4 == 2) ? u.len(0.46) : u.len(0.34);
        // The 32 points lie 11.25 degrees apart, so tooth tops, gaps and flanks each take one
        // step. The half step only turns the wheel: the first tooth's outer points (i = 1 and 2)
        // fall at 5.625 and 16.875 degrees.
        const qreal a = (i - 0.5) * std::numbers::pi * 2 / (teeth * 4);
        const QPointF point(centre.x() + r * std::cos(a), centre.y() + r * std::sin(a));
        if (i == 0) outline.moveTo(point);
        else outline.lineTo(point);
    }
    // Joins the last point to the first, both on the inner radius, which finishes the last gap.
    outline.closeSubpath();
    p.setPen(linePen(c, strokeOf(u)));
    p.setBrush(Qt::NoBrush);
    p.drawPath(outline);
    p.drawEllipse(centre, u.len(0.13), u.len(0.13));
}

void keyboard(QPainter& p, const Unit& u, const QColor& c) {
    p.setPen(linePen(c, strokeOf(u)));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(u.rect(0.04, 0.2, 0.96, 0.8), u.len(0.1), u.len(0.1));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // Side of a square key. Columns step by 0.13, leaving gaps of 0.04, and the sixth ends at 0.15
    // + 5 * 0.13 + 0.09 = 0.89, inside the case's edge at 0.96. Changing the size or the steps
    // means checking that sum again.
    const qreal key = 0.09;
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 6; ++col) {
            const qreal x = 0.15 + col * 0.13, y = 0.3 + row * 0.15;
            p.drawRect(u.rect(x, y, x + key, y + key));
        }
    p.drawRect(u.rect(0.28, 0.61, 0.72, 0.7));
}

void listBulletRectangle(QPainter& p, const Unit& u, const QColor& c) {
    const qreal stroke = strokeOf(u);
    p.setPen(linePen(c, stroke));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(u.rect(0.04, 0.14, 0.96, 0.86), u.len(0.12), u.len(0.12));
    // Rows at 0.32, 0.5 and 0.68, centred in the frame. The bullet needs a fill and no pen, so the
    // line pen is put back at the end of each pass; without that the next row's line would not be
    // drawn.
    for (int i = 0; i < 3; ++i) {
        const qreal y = 0.32 + i * 0.18;
        p.drawLine(u.at(0.4, y), u.at(0.8, y));
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(u.at(0.25, y), u.len(0.05), u.len(0.05));
        p.setPen(linePen(c, stroke));
        p.setBrush(Qt::NoBrush);
    }
}

void infoCircle(QPainter& p, const Unit& u, const QColor& c) {
    const qreal stroke = strokeOf(u);
    p.setPen(linePen(c, stroke));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(u.at(0.5, 0.5), u.len(0.44), u.len(0.44));
    p.drawLine(u.at(0.5, 0.45), u.at(0.5, 0.72));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // Sized from the stroke, not the box, so the dot stays wider than the stem (1.6 strokes
    // across) even where the stroke is held at its minimum.
    p.drawEllipse(u.at(0.5, 0.3), stroke * 0.8, stroke * 0.8);
}

// A filled disc with a white sign in it.
void disc(QPainter& p, const Unit& u, const QColor& c) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(u.at(0.5, 0.5), u.len(0.46), u.len(0.46));
    // Left set on return: the callers draw their sign straight away with this white pen and no
    // brush.
    p.setPen(linePen(Qt::white, u.len(0.1)));
    p.setBrush(Qt::NoBrush);
}

void checkmarkCircleFill(QPainter& p, const Unit& u, const QColor& c) {
    disc(p, u, c);
    QPainterPath check;
    check.moveTo(u.at(0.3, 0.52));
    check.lineTo(u.at(0.44, 0.66));
    check.lineTo(u.at(0.71, 0.36));
    p.drawPath(check);
}

void exclamationmarkCircleFill(QPainter& p, const Unit& u, const QColor& c) {
    disc(p, u, c);
    p.drawLine(u.at(0.5, 0.26), u.at(0.5, 0.56));
    // A point takes its size from the pen, so the dot is as thick as the stroke above it.
    p.drawPoint(u.at(0.5, 0.73));
}

void arrowCounterclockwise(QPainter& p, const Unit& u, const QColor& c) {
    const qreal stroke = strokeOf(u);
    p.setPen(linePen(c, stroke));
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, counterclockwise from the right, so the
    // negative span runs clockwise. Starting at 90 and turning 280 degrees ends at 170, just above
    // the leftmost point, and leaves an 80 degree gap at the upper left.
    const QRectF circle = u.rect(0.14, 0.14, 0.86, 0.86);
    // From the top, round the right and the bottom, to the left side.
    p.drawArc(circle, 90 * 16, -280 * 16);
    QPainterPath head;
    head.moveTo(u.at(0.32, 0.06));
    head.lineTo(u.at(0.5, 0.14));
    head.lineTo(u.at(0.36, 0.28));
    p.drawPath(head);
}

void arrowRight(QPainter& p, const Unit& u, const QColor& c) {
    p.setPen(linePen(c, strokeOf(u)));
    p.setBrush(Qt::NoBrush);
    p.drawLine(u.at(0.12, 0.5), u.at(0.86, 0.5));
    QPainterPath head;
    head.moveTo(u.at(0.58, 0.24));
    head.lineTo(u.at(0.86, 0.5));
    head.lineTo(u.at(0.58, 0.76));
    p.drawPath(head);
}

// A bin with its lid and handle, ribbed.
void trash(QPainter& p, const Unit& u, const QColor& c) {
    p.setPen(linePen(c, strokeOf(u)));
    p.setBrush(Qt::NoBrush);
    p.drawLine(u.at(0.14, 0.24), u.at(0.86, 0.24));
    QPainterPath handle;
    // Handle and bin are open paths whose ends lie on the lid's line at 0.24, so the lid closes
    // both. Moving the lid means moving those ends too.
    handle.moveTo(u.at(0.38, 0.24));
    handle.lineTo(u.at(0.38, 0.12));
    handle.lineTo(u.at(0.62, 0.12));
    handle.lineTo(u.at(0.62, 0.24));
    p.drawPath(handle);
    QPainterPath bin;
    bin.moveTo(u.at(0.22, 0.24));
    bin.lineTo(u.at(0.28, 0.88));
    bin.lineTo(u.at(0.72, 0.88));
    bin.lineTo(u.at(0.78, 0.24));
    p.drawPath(bin);
    for (qreal x : {0.42, 0.58}) p.drawLine(u.at(x, 0.38), u.at(x, 0.74));
}

// An open hand, palm forward: four fingers and the thumb on a palm.
void handRaisedFill(QPainter& p, const Unit& u, const QColor& c) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    const qreal finger = 0.13;
    // Fingertip heights, left to right; y grows downwards, so the second finger is the longest.
    const qreal tops[] = {0.16, 0.08, 0.1, 0.2};
    for (int i = 0; i < 4; ++i) {
        const qreal x = 0.3 + i * 0.145;
        // Fingers reach down to 0.62, past the palm's top at 0.42, so the shapes merge into one.
        // Each is filled separately, so a translucent colour would show darker where they overlap.
        p.drawRoundedRect(u.rect(x, tops[i], x + finger, 0.62), u.len(finger / 2), u.len(finger / 2));
    }
    p.drawRoundedRect(u.rect(0.3, 0.42, 0.87, 0.94), u.len(0.2), u.len(0.2));
    // The thumb, leaning out from the palm's lower left.
    p.save();
    // The origin moves to the thumb's base, and the thumb is drawn upwards from it. Turning by -38
    // degrees leans it left, with its tip near (0.09, 0.38). Its rectangle uses bare lengths
    // because the box's own offset is already in the translation.
    p.translate(u.at(0.34, 0.7));
    p.rotate(-38);
    p.drawRoundedRect(QRectF(-u.len(0.065), -u.len(0.4), u.len(0.13), u.len(0.4)), u.len(0.065), u.len(0.065));
    p.restore();
}

void rectangleOnRectangle(QPainter& p, const Unit& u, const QColor& c) {
    p.setPen(linePen(c, strokeOf(u)));
    p.setBrush(Qt::NoBrush);
    // The one behind shows only where the front one leaves it.
    QPainterPath back;
    // An open path, clockwise from the left side to the bottom edge. It stops at y 0.24 and x 0.8,
    // short of the front rectangle's edges at 0.3 and 0.72, so a gap separates the two.
    back.moveTo(u.at(0.3, 0.24));
    back.lineTo(u.at(0.3, 0.2));
    back.quadTo(u.at(0.3, 0.12), u.at(0.38, 0.12));
    back.lineTo(u.at(0.86, 0.12));
    back.quadTo(u.at(0.94, 0.12), u.at(0.94, 0.2));
    back.lineTo(u.at(0.94, 0.6));
    back.quadTo(u.at(0.94, 0.68), u.at(0.86, 0.68));
    back.lineTo(u.at(0.8, 0.68));
    p.drawPath(back);
    p.drawRoundedRect(u.rect(0.06, 0.3, 0.72, 0.86), u.len(0.08), u.len(0.08));
}

void rectangleSplit2x2(QPainter& p, const Unit& u, const QColor& c) {
    p.setPen(linePen(c, strokeOf(u)));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(u.rect(0.06, 0.14, 0.94, 0.86), u.len(0.1), u.len(0.1));
    p.drawLine(u.at(0.5, 0.14), u.at(0.5, 0.86));
    p.drawLine(u.at(0.06, 0.5), u.at(0.94, 0.5));
}

void arrowLeftToLine(QPainter& p, const Unit& u, const QColor& c) {
    p.setPen(linePen(c, strokeOf(u)));
    p.setBrush(Qt::NoBrush);
    p.drawLine(u.at(0.12, 0.16), u.at(0.12, 0.84));
    p.drawLine(u.at(0.3, 0.5), u.at(0.9, 0.5));
    QPainterPath head;
    head.moveTo(u.at(0.56, 0.24));
    head.lineTo(u.at(0.3, 0.5));
    head.lineTo(u.at(0.56, 0.76));
    p.drawPath(head);
}

// A wide window above two small ones.
void rectangle3Group(QPainter& p, const Unit& u, const QColor& c) {
    p.setPen(linePen(c, strokeOf(u)));
    p.setBrush(Qt::NoBrush);
    const qreal r = u.len(0.07);
    p.drawRoundedRect(u.rect(0.08, 0.14, 0.92, 0.48), r, r);
    p.drawRoundedRect(u.rect(0.08, 0.58, 0.45, 0.86), r, r);
    p.drawRoundedRect(u.rect(0.55, 0.58, 0.92, 0.86), r, r);
}

// The Control key's caret.
void control(QPainter& p, const Unit& u, const QColor& c) {
    // A tenth of the box, heavier than the other outlines and without their one-unit minimum.
    p.setPen(linePen(c, u.len(0.1)));
    p.setBrush(Qt::NoBrush);
    QPainterPath caret;
    caret.moveTo(u.at(0.2, 0.62));
    caret.lineTo(u.at(0.5, 0.3));
    caret.lineTo(u.at(0.8, 0.62));
    p.drawPath(caret);
}

void arrowLeftAndRight(QPainter& p, const Unit& u, const QColor& c) {
    p.setPen(linePen(c, strokeOf(u)));
    p.setBrush(Qt::NoBrush);
    p.drawLine(u.at(0.1, 0.5), u.at(0.9, 0.5));
    QPainterPath heads;
    heads.moveTo(u.at(0.32, 0.28));
    heads.lineTo(u.at(0.1, 0.5));
    heads.lineTo(u.at(0.32, 0.72));
    // Starts a second subpath, so no line joins the two heads.
    heads.moveTo(u.at(0.68, 0.28));
    heads.lineTo(u.at(0.9, 0.5));
    heads.lineTo(u.at(0.68, 0.72));
    p.drawPath(heads);
}

using Painter = void (*)(QPainter&, const Unit&, const QColor&);

struct Drawn {
    const char* name;
    Painter paint;
};

// Both public functions look names up here, so a new glyph needs its painter and a row in this
// table. If a name were listed twice, the first row would win.
const Drawn kDrawn[] = {
    {"gearshape", gear},
    {"keyboard", keyboard},
    {"list.bullet.rectangle", listBulletRectangle},
    {"info.circle", infoCircle},
    {"checkmark.circle.fill", checkmarkCircleFill},
    {"exclamationmark.circle.fill", exclamationmarkCircleFill},
    {"arrow.counterclockwise", arrowCounterclockwise},
    {"arrow.right", arrowRight},
    {"trash", trash},
    {"hand.raised.fill", handRaisedFill},
    {"rectangle.on.rectangle", rectangleOnRectangle},
    {"rectangle.split.2x2", rectangleSplit2x2},
    {"arrow.left.to.line", arrowLeftToLine},
    {"rectangle.3.group", rectangle3Group},
    {"control", control},
    {"arrow.left.and.right", arrowLeftAndRight},
};

// Matches the whole name, case included. The result points into the static table, so it stays
// valid and is not to be freed; null means an unknown name.
const Drawn* drawn(const std::string& name) {
    for (const auto& d : kDrawn)
        if (name == d.name) return &d;
    return nullptr;
}

} // namespace

bool hasSettingsGlyph(const std::string& name) { return drawn(name) != nullptr; }

// An unknown name draws nothing and reports nothing; callers can ask hasSettingsGlyph first.
void paintSettingsGlyph(QPainter& painter, const std::string& name, const QRectF& square, const QColor& color) {
    const Drawn* d = drawn(name);
    if (!d) return;
    // The painters change pen, brush and antialiasing without putting them back, so the caller's
    // state is kept here once for all of them.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    d->paint(painter, Unit{square}, color);
    painter.restore();
}

} // namespace halvorin::qt
