// Drawing the picker's search field.
#include "views/FilterField.h"

#include "picker/PickerPresentation.h"
#include "platform/qt/Glyphs.h"
#include "views/PickerPalette.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace halvorin::views {

namespace {
// Lays the field out from left to right as glyph, query text, caret and placeholder, where the
// query and the select-all flag decide which of the last three appear. runWidth() adds up their
// widths and paint() moves x across the same pieces, so a change to the pieces or their order has
// to be made in both, or the field is sized for something other than what it draws. The two agree
// only when given the same base font.
constexpr double kInsetX = 10;
constexpr double kInsetY = 5;
constexpr double kSpacing = 6;
constexpr double kGlyph = 13;
constexpr double kRunSpacing = 1;
constexpr double kCaretWidth = 2;
constexpr double kCaretHeight = 15;
constexpr double kSelectionInset = 2;
constexpr double kPlaceholderInset = 2;
} // namespace

QFont FilterField::font(const QFont& base) const { return pickerFont(base, 13, QFont::Medium); }

// The run is what follows the glyph, with kRunSpacing between neighbours only. An empty query with
// the caret takes 2 + 1 + 2 plus the placeholder's advance, a query with the caret its advance + 1
// + 2, and a fully selected query its advance + 4.
double FilterField::runWidth(const QFont& f) const {
    QFontMetricsF metrics(f);
    double width = 0;
    int parts = 0;
    if (!m_query.empty()) {
        width += metrics.horizontalAdvance(QString::fromStdString(m_query)) + (m_allSelected ? 2 * kSelectionInset : 0);
        ++parts;
    }
    if (!m_allSelected) {
        width += kCaretWidth;
        ++parts;
    }
    if (m_query.empty()) {
        width += kPlaceholderInset + metrics.horizontalAdvance(QString::fromUtf8(
                                         PickerPresentation::kSearchPlaceholder.data(),
                                         static_cast<int>(PickerPresentation::kSearchPlaceholder.size())));
        ++parts;
    }
    return width + std::max(0, parts - 1) * kRunSpacing;
}

QSizeF FilterField::idealSize(const QFont& base) const {
    const QFont f = font(base);
    // The fixed parts come to 2 * 10 + 13 + 6 + 6 = 45, so the field outgrows its minimum of 190
    // once the run is wider than 145.
    const double content = kGlyph + kSpacing + runWidth(f) + kSpacing;
    const double height = std::max({QFontMetricsF(f).height(), kCaretHeight, kGlyph}) + 2 * kInsetY;
    return {std::max(kMinWidth, 2 * kInsetX + content), height};
}

// The blink is timed from the last edit, so both times must come from the same clock.
double FilterField::caretOpacity(double tick) const { return PickerPresentation::caretOpacity(tick - m_lastEdit); }

void FilterField::paint(QPainter& painter, const QRectF& frame, const QPalette& palette, const QFont& base,
                        double tick) const {
    const PickerColors colors(palette);
    const QFont f = font(base);
    const QFontMetricsF metrics(f);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);

    // Background, border and the focus ring around it.
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.textBackground(0.55));
    painter.drawRoundedRect(frame, kCornerRadius, kCornerRadius);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(colors.accent(0.75), 1.5));
    // A pen straddles its path: moving in by half of 1.5 keeps the border's outer edge on the
    // frame, and the radius shrinks with it to 7.25.
    painter.drawRoundedRect(frame.adjusted(0.75, 0.75, -0.75, -0.75), kCornerRadius - 0.75, kCornerRadius - 0.75);
    painter.setPen(QPen(colors.accent(0.25), 3));
    const QRectF ring = frame.adjusted(-kRingOutset, -kRingOutset, kRingOutset, kRingOutset);
    // The stroke covers 0.5 to 3.5 outside the frame, so it has to be drawn before the clip is
    // set.
    painter.drawRoundedRect(ring, kCornerRadius + 1, kCornerRadius + 1);

    // Everything past the field's right edge is cut off: a query longer than
    // the header leaves room for shows its beginning.
    painter.setClipRect(frame.adjusted(1, 1, -1, -1), Qt::IntersectClip);
    const double midY = frame.center().y();
    double x = frame.left() + kInsetX;
    qt::paintGlyph(painter, "magnifyingglass", QRectF(x, midY - kGlyph / 2, kGlyph, kGlyph), colors.secondary());
    x += kGlyph + kSpacing;

    painter.setFont(f);
    const double textTop = midY - metrics.height() / 2;
    if (!m_query.empty()) {
        const QString text = QString::fromStdString(m_query);
        const double width = metrics.horizontalAdvance(text);
        if (m_allSelected) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(colors.selectedTextBackground());
            painter.drawRoundedRect(QRectF(x, textTop, width + 2 * kSelectionInset, metrics.height()), 3, 3);
            x += kSelectionInset;
        }
        painter.setPen(colors.primary());
        painter.drawText(QRectF(x, textTop, width + 1, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
        // The extra unit of the text rectangle is slack for drawing and stays out of the advance,
        // as in runWidth().
        x += width + (m_allSelected ? kSelectionInset : 0) + kRunSpacing;
    }
    if (!m_allSelected) {
        const double opacity = caretOpacity(tick);
        // On whole pixels, so the bar stays crisp.
        const QRectF bar(std::round(x), std::round(midY - kCaretHeight / 2), kCaretWidth, kCaretHeight);
        if (opacity > 0) painter.fillRect(bar, colors.accent(opacity));
        // Advances even while the caret is blinked out, so the placeholder after it doesn't jump.
        x += kCaretWidth + kRunSpacing;
    }
    if (m_query.empty()) {
        x += kPlaceholderInset;
        painter.setPen(colors.tertiary());
        painter.drawText(QRectF(x, textTop, frame.right() - x, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         QString::fromUtf8(PickerPresentation::kSearchPlaceholder.data(),
                                           static_cast<int>(PickerPresentation::kSearchPlaceholder.size())));
    }
    painter.restore();
}

} // namespace halvorin::views
