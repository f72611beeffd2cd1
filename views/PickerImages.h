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
