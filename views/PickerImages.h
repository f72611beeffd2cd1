// The images the picker's cards are drawn with: soft shadows of icons and
// cards, and icons scaled once per size, each made on first use and kept.
#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

namespace halvorin::views {

// Draws a picture that falls on whole device pixels without smoothing,
// which would change none of its pixels but take the painter off its fast
// blend onto span filling, which Qt fans out over a pool of threads.
void drawAligned(QPainter& painter, QPointF at, const QImage& image);
// Draws a picture of its own size with its corner at `at` moved to the
// nearest whole device pixel where the painter only translates (by less
// than half a pixel), as drawAligned does.
void drawSnapped(QPainter& painter, QPointF at, const QImage& image);
// Draws `image` scaled to fit `area`, centred.
void drawFitted(QPainter& painter, const QImage& image, const QRectF& area);

class PickerImages {
public:
    // An icon's soft shadow for a preview icon `iconSize` wide: its own
    // outline blurred, in black at 0.3, with `blur` room on every side.
    const QImage& iconShadow(const QImage& icon, double iconSize, int blur);
    // A selected card's glow, made once per card size.
    const QImage& cardShadow(QSizeF size, double radius, const QColor& color);
    // An icon centred in `target`, from a copy scaled once to that size.
    void drawIcon(QPainter& painter, const QImage& icon, const QRectF& target);
    // drawFitted from a copy scaled once per size: a live preview fading in
    // is drawn in every frame, and smooth scaling of a whole window's
    // picture each time would cost more than the rest of the frame.
    void drawFittedOnce(QPainter& painter, const QImage& image, const QRectF& area);

private:
    QHash<qint64, QImage> m_shadows;
    QHash<QString, QImage> m_cardShadows;
    QHash<QString, QImage> m_icons;
    QHash<QString, QImage> m_fitted;
};

} // namespace halvorin::views
