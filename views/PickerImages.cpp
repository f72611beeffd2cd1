// The picker's shadows and scaled icons, made once and kept.
#include "views/PickerImages.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace halvorin::views {

namespace {

// A cheap, smooth blur: down to a fraction of the size and back up.
QImage blurred(const QImage& source, double radius) {
    if (source.isNull() || radius <= 0) return source;
    // Up to a radius of 2.5 the factor stays 1 and nothing is blurred. A radius of 8 gives 3.2, so
    // 108 pixels shrink to 33; at least one pixel stays, because scaling to zero would give a null
    // image.
    const double factor = std::max(1.0, radius / 2.5);
    const QSize small(std::max(1, static_cast<int>(source.width() / factor)),
                      std::max(1, static_cast<int>(source.height() / factor)));
    QImage out = source.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    out = out.scaled(source.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The mask in one colour, keeping its alpha.
QImage tinted(const QImage& mask, const QColor& color) {
    QImage out(mask.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.drawImage(0, 0, mask);
    // SourceIn takes the colour and multiplies its alpha by what is already there, so the mask has
    // to be drawn first: 0.3 over a mask pixel of 0.5 leaves 0.15.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(out.rect(), color);
    return out;
}

// A soft shadow of a rounded rectangle, `blur` wide, as an image `blur`
// larger than the rectangle on every side.
QImage roundedShadow(QSizeF size, double radius, double blur, const QColor& color) {
    // A 210 by 197 card with a blur of 14 gives an image of 238 by 225. paintCardBody works out
    // the same pad to place it.
    const int pad = static_cast<int>(std::ceil(blur));
    QImage mask(QSize(static_cast<int>(std::ceil(size.width())) + 2 * pad,
                      static_cast<int>(std::ceil(size.height())) + 2 * pad),
                QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRoundedRect(QRectF(pad, pad, size.width(), size.height()), radius, radius);
    }
    return tinted(blurred(mask, blur), color);
}

} // namespace

void drawAligned(QPainter& painter, QPointF at, const QImage& image) {
    // Under a scale or rotation the pixels are resampled anyway, so the caller's smoothing hint
    // stays in force.
    if (painter.transform().type() > QTransform::TxTranslate) {
        painter.drawImage(at, image);
        return;
    }
    const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(at, image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

void drawSnapped(QPainter& painter, QPointF at, const QImage& image) {
    if (painter.transform().type() > QTransform::TxTranslate) {
        painter.drawImage(at, image);
        return;
    }
    // The device transform includes the device pixel ratio: at ratio 2 without a translation, 10.3
    // maps to 20.6, rounds to 21 and goes back to 10.5.
    const QTransform& device = painter.deviceTransform();
    const QPointF pixel = device.map(at);
    drawAligned(painter, device.inverted().map(QPointF(std::round(pixel.x()), std::round(pixel.y()))), image);
}

void drawFitted(QPainter& painter, const QImage& image, const QRectF& area) {
    if (image.isNull() || area.isEmpty()) return;
    // The smaller ratio wins, and small pictures are enlarged too: 1600 by 900 in 300 by 142
    // becomes about 252 by 142.
    const QSizeF fitted = QSizeF(image.size()).scaled(area.size(), Qt::KeepAspectRatio);
    const QRectF target(area.center().x() - fitted.width() / 2, area.center().y() - fitted.height() / 2, fitted.width(),
                        fitted.height());
    painter.drawImage(target, image);
}

const QImage& PickerImages::iconShadow(const QImage& icon, double iconSize, int blur) {
    // The key holds the picture alone, so iconSize and blur have to be the same in all calls for
    // one icon.
    const qint64 key = icon.cacheKey();
    auto found = m_shadows.find(key);
    if (found != m_shadows.end()) return *found;
    // The icon's own outline, blurred, in black at 0.3.
    const int side = static_cast<int>(iconSize) + 2 * 2 * blur;
    // 76 with a blur of 8 gives 108 pixels: 16 free on each side, twice the blur, which leaves the
    // softened edge room to run out.
    QImage mask(side, side, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        drawFitted(p, icon, QRectF(2 * blur, 2 * blur, iconSize, iconSize));
    }
    return *m_shadows.insert(key, tinted(blurred(mask, blur), QColor::fromRgbF(0, 0, 0, 0.3f)));
}

const QImage& PickerImages::cardShadow(QSizeF size, double radius, const QColor& color) {
    // The radius is not in the key: a size and colour must come with one radius. The returned
    // reference points into the hash and has to be used before the next call, which may clear it
    // or move its entries.
    const QString key = QStringLiteral("%1x%2/%3").arg(size.width()).arg(size.height()).arg(color.rgba());
    auto found = m_cardShadows.find(key);
    if (found != m_cardShadows.end()) return *found;
    if (m_cardShadows.size() > 8) m_cardShadows.clear(); // sizes change only with the panel
    return *m_cardShadows.insert(key, roundedShadow(size, radius, radius, color));
}

void PickerImages::drawIcon(QPainter& painter, const QImage& icon, const QRectF& target) {
    // Scaled once per size: smooth scaling of every icon in every frame
    // would cost more than the rest of a frame.
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QSize pixels(static_cast<int>(std::lround(target.width() * ratio)),
                       static_cast<int>(std::lround(target.height() * ratio)));
    // An icon drawn at 18 and at 76 has two copies; once the picture is changed its cacheKey
    // differs and a new copy is made.
    const QString key = QStringLiteral("%1/%2x%3").arg(icon.cacheKey()).arg(pixels.width()).arg(pixels.height());
    auto found = m_icons.find(key);
    if (found == m_icons.end()) {
        QImage scaled = icon.scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // With the ratio set, a copy of 27 pixels at 1.5 draws 18 wide.
        scaled.setDevicePixelRatio(ratio);
        found = m_icons.insert(key, scaled);
    }
    const QSizeF drawn = found->deviceIndependentSize();
    painter.drawImage(QPointF(target.center().x() - drawn.width() / 2, target.center().y() - drawn.height() / 2),
                      *found);
}

void PickerImages::drawFittedOnce(QPainter& painter, const QImage& image, const QRectF& area) {
    if (image.isNull() || area.isEmpty()) return;
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QSizeF fitted = QSizeF(image.size()).scaled(area.size(), Qt::KeepAspectRatio);
    // A very flat picture could round to nothing: at ratio 1, 4000 by 5 in 200 by 140 would be
    // 0.25 high, and is kept at one pixel.
    const QSize pixels(std::max(1, static_cast<int>(std::lround(fitted.width() * ratio))),
                       std::max(1, static_cast<int>(std::lround(fitted.height() * ratio))));
    const QString key = QStringLiteral("%1/%2x%3").arg(image.cacheKey()).arg(pixels.width()).arg(pixels.height());
    auto found = m_fitted.find(key);
    if (found == m_fitted.end()) {
        // Pictures are replaced as previews refresh: old ones go in bulk.
        if (m_fitted.size() > 96) m_fitted.clear();
        // The proportions are already in the rounded size; keeping them again could lose a pixel
        // against the key.
        QImage scaled = image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        scaled.setDevicePixelRatio(ratio);
        found = m_fitted.insert(key, scaled);
    }
    // Centred at its own size, less than a pixel from the fitted size.
    const QSizeF drawn = found->deviceIndependentSize();
    drawSnapped(painter, area.center() - QPointF(drawn.width() / 2, drawn.height() / 2), *found);
}

} // namespace halvorin::views
