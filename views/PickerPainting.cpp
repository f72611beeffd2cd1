// Painting the picker's sheet, its header and footer, and its cards.
#include "views/PickerView.h"

#include "platform/qt/Glyphs.h"
#include "views/FilterField.h"
#include "views/PickerPalette.h"
#include "views/QtPickerImage.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>

namespace halvorin::views {

namespace PP = PickerPresentation;
using namespace pickerMetrics;

namespace {
// Paints the picker in layers, largely from kept images. While the sheet grows or fades,
// paintEvent draws one image of all of it, brought up to date by sheetImage; at rest it paints the
// changed region directly. Both ways lead to paintArea, which lays down the chrome, the search
// field and the scrolled body. paintBody picks the cards in view, and paintCard draws a settled
// card from its picture, a fading preview from a mix of two pictures, and a moving card afresh.
// Fixed parts take their places from the layout, cards from their motions at the time now.
const QColor kStarYellow(255, 204, 0);

// A premultiplied pixel `from` mixed with `to`, `weight` of 255 towards it:
// two channels at a time.
std::uint32_t mixPixel(std::uint32_t from, std::uint32_t to, std::uint32_t weight) {
    const std::uint32_t rest = 255 - weight;
    // A channel times 255 needs at most 65025, so two products fit side by side in 32 bits without
    // touching. Adding t >> 8 and 128 before the shift divides by 255 with rounding: 200 towards
    // 100 at weight 51 gives 45900, which becomes 180.
    std::uint32_t even = (from & 0xff00ffU) * rest + (to & 0xff00ffU) * weight;
    even = ((even + ((even >> 8) & 0xff00ffU) + 0x800080U) >> 8) & 0xff00ffU;
    // Alpha and green are shifted down for the product, and the result already sits in their own
    // bytes, so it is masked there instead of shifted.
    std::uint32_t odd = ((from >> 8) & 0xff00ffU) * rest + ((to >> 8) & 0xff00ffU) * weight;
    odd = (odd + ((odd >> 8) & 0xff00ffU) + 0x800080U) & 0xff00ff00U;
    return odd | even;
}

// `into` becomes `to`, with the pixels of `area` mixed from `from` by
// `share` (0 to 1): the two differ nowhere else. All three premultiplied,
// of one size.
void mixPictures(QImage& into, const QImage& from, const QImage& to, QRect area, double share) {
    const auto weight = static_cast<std::uint32_t>(std::lround(std::clamp(share, 0.0, 1.0) * 255));
    // An area that misses the picture becomes empty, its bottom above its top, and the rows are
    // then plain copies of `to`.
    area &= into.rect();
    const auto rowBytes = static_cast<std::size_t>(into.width()) * 4;
    for (int y = 0; y < into.height(); ++y) {
        auto* out = reinterpret_cast<std::uint32_t*>(into.scanLine(y));
        // The copy comes first, because the mixing below reads the pixel of `to` from out[x].
        std::memcpy(out, to.constScanLine(y), rowBytes);
        if (y < area.top() || y > area.bottom()) continue;
        const auto* a = reinterpret_cast<const std::uint32_t*>(from.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) out[x] = mixPixel(a[x], out[x], weight);
    }
}
} // namespace

void PickerView::paintEvent(QPaintEvent* event) {
    if (!m_model) return;
    // One reading of the clock serves the whole frame, so that all motions are taken at the same
    // moment.
    const double now = m_queue->now();
    const double scale = m_sheetScale.value(now);
    const double opacity = std::clamp(m_sheetOpacity.value(now), 0.0, 1.0);
    QPainter painter(this);
    if (scale == 1 && opacity == 1) {
        // At rest the sheet is painted where it changed, and the image of
        // it (when one is needed again) is made afresh.
        m_sheetImageStale = true;
        m_sheetDirty = QRegion();
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        paintContent(painter, event->region(), now);
        return;
    }
    // The whole sheet grows into place as the picker appears, and fades once picked.
    const QImage& sheet = sheetImage(now);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setOpacity(opacity);
    const QPointF centre = QRectF(rect()).center();
    // Scaled about the centre: at 0.9 a sheet 1000 wide starts at 50 and ends at 950.
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.translate(-centre);
    drawAligned(painter, QPointF(0, 0), sheet);
}

const QImage& PickerView::sheetImage(double now) {
    const double ratio = devicePixelRatioF();
    const QSize pixels = size() * ratio;
    // The image is replaced when the view changes size or moves to a screen with another pixel
    // ratio; a new one has undefined pixels, so it counts as stale throughout.
    if (m_sheetImage.size() != pixels || m_sheetImage.devicePixelRatio() != ratio) {
        m_sheetImage = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_sheetImage.setDevicePixelRatio(ratio);
        m_sheetImageStale = true;
    }
    const QRegion dirty = m_sheetImageStale ? QRegion(rect()) : m_sheetDirty & rect();
    m_sheetImageStale = false;
    m_sheetDirty = QRegion();
    if (dirty.isEmpty()) return m_sheetImage;
    QPainter painter(&m_sheetImage);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (const QRect& area : dirty) {
        painter.save();
        painter.setClipRect(area);
        // The old pixels have to be wiped: translucent parts painted over them would otherwise add
        // up, and a transparent fill under SourceOver changes nothing.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(area, Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        paintArea(painter, area, now);
        painter.restore();
    }
    return m_sheetImage;
}

void PickerView::paintContent(QPainter& painter, const QRegion& region, double now) {
    // A single rectangle needs no clip of its own, since Qt already clips a paint event's painter
    // to its region.
    if (region.rectCount() == 1) {
        paintArea(painter, region.boundingRect(), now);
        return;
    }
    // Rectangle by rectangle: under a clip of one rectangle pictures are
    // blended directly, under a clip of several they go through spans.
    for (const QRect& area : region) {
        painter.save();
        painter.setClipRect(area, Qt::IntersectClip);
        paintArea(painter, area, now);
        painter.restore();
    }
}

void PickerView::paintArea(QPainter& painter, const QRect& area, double now) {
    const QRegion region(area);
    // paintBody tests headers and cards against this region, so it has to be set before the call
    // below.
    m_paintRegion = region;
    drawAligned(painter, QPointF(0, 0), chrome());
    // The field and the section titles cost their strokes and text even
    // where they are clipped away.
    if (region.intersects(m_layout.field.adjusted(-4, -4, 4, 4).toAlignedRect())) {
        const FilterField field(m_model->keys().query, m_model->lastEdit(), m_model->keys().allSelected);
        field.paint(painter, m_layout.field, palette(), font(), m_caretTick);
    }
    paintBody(painter, now);
}

// Keeps the sheet's background, title and footer in one image. Anything more that is painted here
// has to join the key, or the old image would stay after a change. The title's width is in the key
// because it decides where the title is cut, and it changes with the width of the field beside it.
const QImage& PickerView::chrome() {
    const double ratio = devicePixelRatioF();
    const QString key = QStringLiteral("%1x%2@%3/%4/%5/%6/%7/%8")
                            .arg(width())
                            .arg(height())
                            .arg(ratio)
                            .arg(palette().cacheKey())
                            .arg(QString::fromStdString(PP::headerTitle(*m_model)))
                            .arg(m_layout.title.width())
                            .arg(m_model->keys().browsing)
                            .arg(m_layout.button.isEmpty());
    if (key == m_chromeKey && !m_chrome.isNull()) return m_chrome;
    m_chrome = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    m_chrome.setDevicePixelRatio(ratio);
    m_chrome.fill(Qt::transparent);
    QPainter painter(&m_chrome);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    paintSheet(painter);
    paintTitle(painter);
    paintFooter(painter);
    m_chromeKey = key;
    return m_chrome;
}

void PickerView::paintSheet(QPainter& painter) const {
    const PickerColors colors(palette());
    const QRectF sheet = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.material());
    painter.drawRoundedRect(sheet, kSheetRadius, kSheetRadius);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(colors.primary(0.14), 1));
    // Another half point in, so that the outer edge of the one-point pen meets the material's edge
    // instead of spilling over it.
    painter.drawRoundedRect(sheet.adjusted(0.5, 0.5, -0.5, -0.5), kSheetRadius - 1, kSheetRadius - 1);
}

void PickerView::paintTitle(QPainter& painter) const {
    const PickerColors colors(palette());
    const QFont titleFont = pickerFont(font(), 15, QFont::DemiBold);
    painter.setFont(titleFont);
    painter.setPen(colors.secondary());
    const QString title = QFontMetricsF(titleFont).elidedText(QString::fromStdString(PP::headerTitle(*m_model)),
                                                              Qt::ElideRight, m_layout.title.width());
    painter.drawText(m_layout.title, Qt::AlignLeft | Qt::AlignVCenter, title);
}

void PickerView::paintFooter(QPainter& painter) const {
    const PickerColors colors(palette());
    const QFont caption = pickerFont(font(), kCaptionSize, QFont::Normal);
    painter.setFont(caption);
    painter.setPen(colors.tertiary());
    const QString hint = QFontMetricsF(caption).elidedText(qs(PP::footerHint(m_model->keys().browsing)), Qt::ElideRight,
                                                           m_layout.hint.width());
    painter.drawText(m_layout.hint, Qt::AlignLeft | Qt::AlignVCenter, hint);

    // The layout leaves this frame empty while previews are on. The offsets repeat the sum
    // layOutPicker measured the button with: the 11-point glyph, then 4 points, then the text.
    if (!m_layout.button.isEmpty()) {
        const QRectF& b = m_layout.button;
        const QColor ink = colors.accent();
        qt::paintGlyph(painter, "eye", QRectF(b.left(), b.center().y() - kCaptionSize / 2, kCaptionSize, kCaptionSize),
                       ink);
        painter.setFont(pickerFont(font(), kCaptionSize, QFont::Medium));
        painter.setPen(ink);
        painter.drawText(b.adjusted(kCaptionSize + 4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         qs(PP::kPreviewsButton));
    }
}

// Where the card is at this moment, in content coordinates. While it glides this differs from its
// frame in the layout.
QRectF PickerView::drawnFrame(const CardMotion& m, double now) const {
    return QRectF(m.x.value(now), m.y.value(now), m.width.value(now), m.height.value(now));
}

void PickerView::paintBody(QPainter& painter, double now) {
    const PickerColors colors(palette());
    const QRectF& body = m_layout.body;
    // Without visible cards there is the message alone: cards still leaving and the scroll
    // indicator are not painted.
    if (m_model->visible().empty()) {
        QFont message = pickerFont(font(), kTitle3Size, QFont::Normal);
        painter.setFont(message);
        painter.setPen(colors.secondary());
        painter.drawText(body, Qt::AlignCenter | Qt::TextWordWrap,
                         QString::fromStdString(PP::emptyMessage(m_model->keys().query)));
        return;
    }

    painter.save();
    // The clip is intersected, not replaced, so that it stays within the area being painted. After
    // the translation content coordinates apply: with the body at 70 and a scroll of 100, content
    // y 150 lands at 120.
    painter.setClipRect(body, Qt::IntersectClip);
    painter.translate(body.left(), body.top() - m_scroll);
    // The band in view, with 24 points to spare above and below for cards whose frame lies just
    // outside: a selected card's glow reaches about 21.5 points under its frame.
    const QRectF shown(0, m_scroll - 24, body.width(), body.height() + 48);

    const QFont sectionFont = pickerFont(font(), 12, QFont::DemiBold);
    const QFontMetricsF sectionMetrics(sectionFont);
    for (const auto& header : m_layout.headers) {
        // Two tests: the header has to lie in the scrolled band, in content coordinates, and touch
        // the area being painted, in view coordinates.
        if (!header.frame.intersects(shown) ||
            !m_paintRegion.intersects(
                header.frame.adjusted(-2, -2, 2, 6).translated(body.left(), body.top() - m_scroll).toAlignedRect()))
            continue;
        const QColor ink = colors.secondary();
        const double glyph = 12;
        const double x = header.frame.left() + 2, top = header.frame.top() + 2;
        qt::paintGlyph(painter, header.symbol, QRectF(x, top + (sectionMetrics.height() - glyph) / 2, glyph, glyph),
                       ink);
        painter.setFont(sectionFont);
        painter.setPen(ink);
        painter.drawText(QRectF(x + glyph + 5, top, header.frame.width() - glyph - 7, sectionMetrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(header.title).toUpper());
    }

    // Leaving cards first, so that the cards that stay are drawn over them.
    // Outside what is painted now a card costs nothing.
    for (bool leaving : {true, false})
        for (auto& [id, motion] : m_cards) {
            if (motion.leaving != leaving || !motion.item) continue;
            const QRectF frame = drawnFrame(motion, now);
            if (!frame.intersects(shown)) continue; // only the rows in view cost anything
            // cardBounds has to take in all that paintCard can draw, glow and growth included, or
            // parts of a card would be missing from a partial repaint.
            if (!m_paintRegion.intersects(cardBounds(motion, now).toAlignedRect())) continue;
            paintCard(painter, motion, frame, now);
        }
    // The indicator does not scroll, so the content's translation and the body's clip end here.
    painter.restore();

    // The scroll indicator, while there is more than fits.
    if (maxScrollOffset() > 0) {
        const double track = body.height() - 8;
        // With a body of 500 and content of 1000 the track is 492 and the bar 246; scrolled
        // halfway it starts 123 down the track. Long content keeps a bar of at least 24.
        const double length = std::max(24.0, track * body.height() / m_layout.contentHeight);
        const double top = body.top() + 4 + (track - length) * (m_scroll / maxScrollOffset());
        const QRectF indicator(body.right() - 5, top, 3, length);
        drawOnce(painter, indicator, QStringLiteral("scroll indicator"), [&](QPainter& p) {
            p.setPen(Qt::NoPen);
            p.setBrush(colors.primary(0.28));
            p.drawRoundedRect(indicator, 1.5, 1.5);
        });
    }
}

void PickerView::paintCard(QPainter& painter, const CardMotion& m, const QRectF& frame, double now) {
    // Selection may overshoot to 1.5, which shows in the growth; colours and glow are clamped
    // again in paintCardBody. Entrance stays unclamped, so an overshoot lifts the card above its
    // place while its opacity stops at 1.
    const double selection = std::clamp(m.selection.value(now), 0.0, 1.5);
    const double presence = std::clamp(m.presence.value(now), 0.0, 1.0);
    const double entrance = m.entrance.value(now);
    const double opacity = presence * std::clamp(entrance, 0.0, 1.0);
    if (opacity <= 0.001) return;
    const double preview = std::clamp(m.preview.value(now), 0.0, 1.0);

    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    // Rising in (by whole pixels, so that a card's picture serves every
    // step), and growing from 0.9 for cards that come and go.
    const double ratio = devicePixelRatioF();
    const double grow = 0.9 + 0.1 * presence;
    // At ratio 2 an entrance of 0.7 gives 4.2 points, 8.4 pixels, rounded to 8 and so 4 points.
    const double rise = std::round(kEntranceRise * (1 - entrance) * ratio) / ratio;
    const QPointF centre = frame.center() + QPointF(0, rise);
    painter.translate(centre);
    painter.scale(grow, grow);
    painter.translate(-frame.center());
    // A change of selection or size alters a picture's key, and a change of place its phase, so a
    // kept picture would be remade frame after frame. Presence and entrance are not asked here
    // because they act through the painter's opacity and transform, outside the picture.
    const bool reshaping = m.selection.isMoving(now) || m.x.isMoving(now) || m.y.isMoving(now) ||
                           m.width.isMoving(now) || m.height.isMoving(now);
    if (reshaping) {
        // In between two looks only for a moment: painted as it is.
        paintCardBody(painter, m, frame, selection, preview, false);
    } else {
        std::optional<QPointF> device;
        if (painter.transform().type() <= QTransform::TxTranslate)
            device = painter.transform().map(frame.topLeft()) * ratio;
        if (m.preview.isMoving(now)) {
            paintPreviewFade(painter, m, frame, selection, preview, device);
        } else {
            m_barePictures.erase(m.item->id);
            const CardPicture& picture = cardPicture(m, frame, selection, preview, device, m_pictures);
            drawAligned(painter, frame.topLeft() + picture.origin, picture.image);
        }
    }
    painter.restore();
}

void PickerView::paintPreviewFade(QPainter& painter, const CardMotion& m, const QRectF& frame, double selection,
                                  double preview, std::optional<QPointF> device) {
    // The card without its live preview and with it, mixed by how far the
    // preview has faded in: two pictures made once, instead of every card
    // painted afresh in every frame of its fade.
    // The card as it was before its preview came serves as the first.
    const int id = m.item->id;
    // The picture is moved, not copied. cardPicture compares the key, which includes the preview's
    // share, so the entry left in m_pictures is painted anew with the preview, and a moved picture
    // that does not fit is painted over.
    if (!m_barePictures.count(id))
        if (auto rest = m_pictures.find(id); rest != m_pictures.end())
            m_barePictures.emplace(id, std::move(rest->second));
    // Both calls get the same frame, selection and place, so the pictures agree in size and origin
    // and can be mixed pixel by pixel. They go into different maps, so that the second call does
    // not overwrite the first.
    const CardPicture& bare = cardPicture(m, frame, selection, 0, device, m_barePictures);
    const CardPicture& shown = cardPicture(m, frame, selection, 1, device, m_pictures);
    // One image serves all fading cards in turn; it is drawn before the next card mixes into it.
    if (m_fadeImage.size() != bare.image.size())
        m_fadeImage = QImage(bare.image.size(), QImage::Format_ARGB32_Premultiplied);
    m_fadeImage.setDevicePixelRatio(bare.image.devicePixelRatio());
    // Only the preview's area differs between the two, the badge over it included.
    const double ratio = bare.image.devicePixelRatio();
    // In the picture's own coordinates: with a margin of 21 and no phase, the area starts 10 + 21
    // = 31 from the left.
    const QRectF area = QRectF(frame.left() + kCardInset, frame.top() + kCardInset, frame.width() - 2 * kCardInset,
                               kPreviewHeight)
                            .translated(-(frame.topLeft() + bare.origin));
    // A selected card grows about its centre by up to 3 %.
    const int grown = static_cast<int>(
        std::ceil((0.015 * std::max(selection, 0.0) * std::max(frame.width(), frame.height()) + 2) * ratio));
    // A selected card 210 wide needs 3.15 + 2 points, 6 pixels at ratio 1, on each side. Too small
    // a margin would let the grown edge of the preview jump in unmixed, as mixPictures copies the
    // rest from the finished card.
    const QRect pixels =
        QRectF(area.topLeft() * ratio, area.size() * ratio).toAlignedRect().adjusted(-grown, -grown, grown, grown);
    mixPictures(m_fadeImage, bare.image, shown.image, pixels, preview);
    drawAligned(painter, frame.topLeft() + bare.origin, m_fadeImage);
}

// Returns the kept picture of this card from `pictures`, painting it first if its key or phase no
// longer fits. There is one entry per item id, so the reference holds until a later call for that
// card and map paints over it or the entry is erased.
const PickerView::CardPicture& PickerView::cardPicture(const CardMotion& m, const QRectF& frame, double selection,
                                                       double preview, std::optional<QPointF> device,
                                                       std::map<int, CardPicture>& pictures) {
    const double ratio = devicePixelRatioF();
    const auto badge = PP::badge(m.index, m_model->keys().query);
    const auto found = m_model->thumbnails().find(m.item->id);
    // Without a thumbnail, or with a preview share of 0, the key has 0 for it, so a refreshed
    // preview does not repaint a card that shows none.
    const QImage* thumbnail = found == m_model->thumbnails().end() ? nullptr : qtImage(found->second);
    // Everything the picture shows.
    const QString key = QStringLiteral("%1/%2x%3@%4/%5/%6/%7")
                            .arg(m.item->id)
                            .arg(frame.width())
                            .arg(frame.height())
                            .arg(ratio)
                            .arg(QString::fromStdString(badge.value_or("")))
                            .arg(selection)
                            .arg(QStringLiteral("%1/%2/%3/%4")
                                     .arg(preview)
                                     .arg(thumbnail && preview > 0 ? thumbnail->cacheKey() : 0)
                                     .arg(m.index == m_model->keys().selected)
                                     .arg(palette().cacheKey()));
    // In steps of a 256th of a pixel: a card that rises by whole pixels
    // keeps its phase, which a sum of doubles would change in its last bits.
    auto fraction = [](double v) { return std::round((v - std::floor(v)) * 256) / 256; };
    const QPointF phase = device ? QPointF(fraction(device->x()), fraction(device->y())) : QPointF();
    CardPicture& picture = pictures[m.item->id];
    // Under a scale the picture is resampled anyway: any phase serves.
    if (picture.key == key && (!device || picture.phase == phase)) return picture;

    // The card grows by up to 3 % when selected, and its glow reaches a
    // corner radius beyond it and 4 points down. The picture starts on a
    // whole device pixel, the frame where it falls on the device.
    const double margin = std::ceil(kCardRadius + 0.03 * std::max(frame.width(), frame.height()));
    // At ratio 1, a frame at 100.25 with a margin of 21 has its picture start 21.25 to the left,
    // on pixel 79.
    const QPointF origin(-phase.x() / ratio - margin, -phase.y() / ratio - margin);
    // One point more for the phase and, in height, 4 for the glow's drop: a 210 by 197 card with a
    // margin of 21 needs 253 by 244.
    const QSizeF size(std::ceil(frame.width()) + 2 * margin + 1, std::ceil(frame.height()) + 2 * margin + 5);
    // A picture of the same size is painted over in place: a fresh image's
    // pages cost more to map than the card costs to paint.
    QImage image = std::move(picture.image);
    // Moving the image out adds no second holder, so painting into it does not make Qt copy shared
    // pixels.
    if (image.size() != (size * ratio).toSize() || image.format() != QImage::Format_ARGB32_Premultiplied)
        image = QImage((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        // The body is painted in the same coordinates as on screen, shifted so that the picture's
        // corner falls on 0, 0.
        p.translate(-(frame.topLeft() + origin));
        paintCardBody(p, m, frame, selection, preview, true);
    }
    picture = {key, phase, std::move(image), origin};
    return picture;
}

void PickerView::paintCardBody(QPainter& painter, const CardMotion& m, const QRectF& frame, double selection,
                               double preview, bool intoPicture) {
    const PickerColors colors(palette());
    const PickerItem& item = *m.item;
    // Colours, glow and border use the clamped share, while the growth below takes the raw value:
    // 1.2 scales by 1.036.
    const double mixSel = std::clamp(selection, 0.0, 1.0);

    painter.save();
    const double scale = 1 + 0.03 * selection;
    painter.translate(frame.center());
    painter.scale(scale, scale);
    painter.translate(-frame.center());

    if (mixSel > 0.01) {
        const QImage& shadow = m_images.cardShadow(frame.size(), kCardRadius, colors.accent(0.35));
        const double pad = std::ceil(kCardRadius);
        painter.save();
        painter.setOpacity(painter.opacity() * mixSel);
        // The pad is the one roundedShadow added around the card, so the glow lines up with the
        // frame before it drops by 4.
        painter.drawImage(QPointF(frame.left() - pad, frame.top() - pad + 4), shadow);
        painter.restore();
    }

    const QRectF area(frame.left() + kCardInset, frame.top() + kCardInset, frame.width() - 2 * kCardInset,
                      kPreviewHeight);
    // An unselected card's picture starts from the card's frame, border and
    // preview backdrop, the same on every such card: drawn once, not as
    // anti-aliased shapes on every card (which Qt fans out over threads).
    const bool based = intoPicture && selection == 0 && !item.isBrowseTile &&
                       painter.transform().type() <= QTransform::TxTranslate;
    if (based) {
        const bool application = !item.window;
        // drawOnce knows a picture by its name and measures, not by what the function paints. The
        // two kinds need two names because their backdrops differ in colour.
        drawOnce(painter, frame, application ? QStringLiteral("application card") : QStringLiteral("window card"),
                 [&](QPainter& p) {
                     p.setPen(Qt::NoPen);
                     p.setBrush(PickerColors::mix(colors.primary(0.05), colors.accent(0.28), 0));
                     p.drawRoundedRect(frame, kCardRadius, kCardRadius);
                     paintPreviewBackdrop(p, area, application);
                     paintCardBorder(p, frame, 0);
                 });
    } else {
        // The same shapes painted in place, for a selected or moving card, the browse tile or a
        // scaled painter; the border follows at the end.
        painter.setPen(Qt::NoPen);
        painter.setBrush(PickerColors::mix(colors.primary(0.05), colors.accent(0.28), mixSel));
        painter.drawRoundedRect(frame, kCardRadius, kCardRadius);
        if (!item.isBrowseTile) paintPreviewBackdrop(painter, area, !item.window);
    }
    paintPreview(painter, m, area, preview);

    if (auto badge = PP::badge(m.index, m_model->keys().query)) {
        const QRectF circle(area.left() + kBadgeInset, area.top() + kBadgeInset, kBadgeSize, kBadgeSize);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.45f));
        painter.drawEllipse(circle);
        painter.setFont(pickerFont(font(), 11, QFont::Bold));
        painter.setPen(QColor::fromRgbF(1, 1, 1, 0.9f));
        painter.drawText(circle, Qt::AlignCenter, QString::fromStdString(*badge));
    }

    const QRectF row(area.left(), area.bottom() + 9, area.width(), kLabelRowHeight);
    // The bold label follows the model's selected index and so changes at once, without waiting
    // for the selection's motion.
    paintLabelRow(painter, item, row, m.index == m_model->keys().selected);

    // The border, inside the card's edge: nothing else reaches it.
    if (!based) paintCardBorder(painter, frame, mixSel);
    painter.restore();
}

void PickerView::paintCardBorder(QPainter& painter, const QRectF& frame, double mixSel) const {
    const PickerColors colors(palette());
    // From 1 point to 2 as the card is selected. The path is moved in by half of it, so the stroke
    // stays inside the frame: at 2, an inset of 1 and a radius of 13.
    const double width = 1 + mixSel;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(PickerColors::mix(colors.primary(0.08), colors.accent(1), mixSel), width));
    painter.drawRoundedRect(frame.adjusted(width / 2, width / 2, -width / 2, -width / 2), kCardRadius - width / 2,
                            kCardRadius - width / 2);
}

void PickerView::paintPreviewBackdrop(QPainter& painter, const QRectF& area, bool application) const {
    const PickerColors colors(palette());
    QLinearGradient gradient(area.topLeft(), area.bottomLeft());
    gradient.setColorAt(0, application ? colors.accent(0.14) : colors.primary(0.08));
    gradient.setColorAt(1, application ? colors.accent(0.04) : colors.primary(0.02));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(area, kPreviewRadius, kPreviewRadius);
}

// Runs `paint` when no kept image fits and draws the image from then on. What it paints may depend
// on the name, the frame's size and the palette, as these are in the key; the frame's place may
// not show, beyond its fraction of a pixel. Another look needs another name.
void PickerView::drawOnce(QPainter& painter, const QRectF& frame, const QString& what,
                          const std::function<void(QPainter&)>& paint) {
    if (painter.transform().type() > QTransform::TxTranslate) {
        paint(painter);
        return;
    }
    // Painted where the frame falls between device pixels, with a pixel to
    // spare on every side, and drawn on whole pixels: the same pixels as
    // painting it in place.
    const double ratio = devicePixelRatioF();
    const QPointF device = painter.deviceTransform().map(frame.topLeft());
    const QPointF whole(std::floor(device.x()), std::floor(device.y()));
    auto fraction = [](double v) { return std::round(v * 256) / 256; };
    // A device position of 10.25 splits into pixel 10 and phase 0.25. Steps of 1/256 keep tiny
    // differences between sums from making new entries.
    const QPointF phase(fraction(device.x() - whole.x()), fraction(device.y() - whole.y()));
    const QString key = QStringLiteral("%1/%2x%3@%4/%5,%6/%7")
                            .arg(what)
                            .arg(frame.width())
                            .arg(frame.height())
                            .arg(ratio)
                            .arg(phase.x())
                            .arg(phase.y())
                            .arg(palette().cacheKey());
    auto found = m_paintedOnce.find(key);
    if (found == m_paintedOnce.end()) {
        if (m_paintedOnce.size() > 32) m_paintedOnce.clear(); // sizes change only with the panel
        // 210 points at ratio 1 and phase 0.25 need 211 pixels, and 213 with the spare ones.
        QImage image(QSize(static_cast<int>(std::ceil(frame.width() * ratio + phase.x())) + 2,
                           static_cast<int>(std::ceil(frame.height() * ratio + phase.y())) + 2),
                     QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing, true);
            // Puts the frame's corner one pixel plus the phase into the image; the drawing below
            // starts one pixel before the whole position, which makes up for it.
            p.translate((QPointF(1, 1) + phase) / ratio - frame.topLeft());
            paint(p);
        }
        found = m_paintedOnce.emplace(key, std::move(image)).first;
    }
    drawAligned(painter, painter.deviceTransform().inverted().map(whole - QPointF(1, 1)), found->second);
}

void PickerView::paintPreview(QPainter& painter, const CardMotion& m, const QRectF& area, double preview) {
    const PickerColors colors(palette());
    const PickerItem& item = *m.item;
    // Everything below stays inside the rounded area by itself (the preview
    // image is inset further than the corners reach), so no clip path is
    // needed: one per card would cost more than the card.
    painter.save();

    if (item.isBrowseTile) {
        QPen dashed(colors.accent(0.6), 2, Qt::CustomDashLine, Qt::FlatCap);
        // 7 points of line and 5 of gap: with a pen 2 wide that is 3.5 and 2.5 widths.
        dashed.setDashPattern({7.0 / 2, 5.0 / 2}); // in line widths
        painter.setPen(dashed);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(area.adjusted(1, 1, -1, -1), kPreviewRadius - 1, kPreviewRadius - 1);
        const QFont caption = pickerFont(font(), kCaptionSize, QFont::Normal);
        const double lineHeight = QFontMetricsF(caption).height();
        const double glyph = 40;
        const double top = area.center().y() - (glyph + 8 + lineHeight) / 2;
        qt::paintGlyph(painter, "plus.app", QRectF(area.center().x() - glyph / 2, top, glyph, glyph), colors.accent());
        painter.setFont(caption);
        painter.setPen(colors.secondary());
        painter.drawText(QRectF(area.left(), top + glyph + 8, area.width(), lineHeight),
                         Qt::AlignHCenter | Qt::AlignTop, qs(PP::kBrowseTileCaption));
        painter.restore();
        return;
    }

    const bool application = !item.window;
    // The application's icon of a card without a live preview, over the
    // backdrop the card was given.
    paintIcon(painter, qtImage(item.icon), area);

    if (application) {
        const QFont label = pickerFont(font(), 11, QFont::DemiBold);
        const QFontMetricsF metrics(label);
        const double glyph = 11;
        const double width = 8 + glyph + 4 + metrics.horizontalAdvance(qs(PP::kOpenCapsule)) + 8;
        const double height = std::max(glyph, metrics.height()) + 8;
        const QRectF capsule(area.right() - 8 - width, area.bottom() - 8 - height, width, height);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.accent(0.85));
        painter.drawRoundedRect(capsule, height / 2, height / 2);
        qt::paintGlyph(painter, "arrow.up.forward.app",
                       QRectF(capsule.left() + 8, capsule.center().y() - glyph / 2, glyph, glyph), Qt::white);
        painter.setFont(label);
        painter.setPen(Qt::white);
        painter.drawText(capsule.adjusted(8 + glyph + 4, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         qs(PP::kOpenCapsule));
    } else {
        const auto found = m_model->thumbnails().find(item.id);
        const QImage* thumbnail = found == m_model->thumbnails().end() ? nullptr : qtImage(found->second);
        const double shown = preview;
        // The icon painted above stays beneath; shade and picture cover it as their opacity rises.
        if (thumbnail && shown > 0) {
            painter.save();
            painter.setOpacity(painter.opacity() * shown);
            drawOnce(painter, area, QStringLiteral("preview shade"), [&](QPainter& p) {
                p.setPen(Qt::NoPen);
                p.setBrush(QColor::fromRgbF(0, 0, 0, 0.25f));
                p.drawRoundedRect(area, kPreviewRadius, kPreviewRadius);
            });
            // Square corners 4 points in stay inside the rounded area: on the diagonal, a radius
            // of 9 cuts in by about 2.6 points both across and down.
            m_images.drawFittedOnce(painter, *thumbnail, area.adjusted(4, 4, -4, -4));
            painter.restore();
        }
    }
    painter.restore();
}

void PickerView::paintIcon(QPainter& painter, const QImage* icon, const QRectF& area) {
    if (!icon) return;
    const QRectF target(area.center().x() - kPreviewIcon / 2, area.center().y() - kPreviewIcon / 2, kPreviewIcon,
                        kPreviewIcon);
    const QImage& shadow = m_images.iconShadow(*icon, kPreviewIcon, 8);
    // Read from the image: (108 − 76) / 2 = 16 points.
    const double pad = (shadow.width() - kPreviewIcon) / 2;
    drawSnapped(painter, QPointF(target.left() - pad, target.top() - pad + 4), shadow);
    m_images.drawIcon(painter, *icon, target);
}

void PickerView::paintLabelRow(QPainter& painter, const PickerItem& item, const QRectF& row, bool selected) {
    const PickerColors colors(palette());
    // x moves on with what is there: icon and star take 18 + 7 and 10 + 7, so the text starts 42
    // in; without either it starts at the row's edge.
    double x = row.left();
    const double midY = row.center().y();
    if (const QImage* icon = qtImage(item.icon)) {
        m_images.drawIcon(painter, *icon, QRectF(x, midY - kIconSize / 2, kIconSize, kIconSize));
        x += kIconSize + kLabelSpacing;
    }
    if (item.usualPartner) {
        qt::paintGlyph(painter, "star.fill", QRectF(x, midY - kStarSize / 2, kStarSize, kStarSize), kStarYellow);
        x += kStarSize + kLabelSpacing;
    }
    const QFont label = pickerFont(font(), 13, selected ? QFont::DemiBold : QFont::Normal);
    painter.setFont(label);
    painter.setPen(colors.primary());
    const QRectF text(x, row.top(), std::max(0.0, row.right() - x), row.height());
    painter.drawText(
        text, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetricsF(label).elidedText(QString::fromStdString(PP::cardText(item)), Qt::ElideMiddle, text.width()));
}

} // namespace halvorin::views
