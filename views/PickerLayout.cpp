// Laying out the picker's sheet: header, footer, and the sections' grid.
#include "views/PickerLayout.h"

#include "picker/PickerPresentation.h"
#include "views/FilterField.h"
#include "views/PickerPalette.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace halvorin::views {

namespace PP = PickerPresentation;
using namespace pickerMetrics;

// Turns the model's current state into rectangles for painting to use, without drawing. Header and
// footer are measured from their text first, the body gets the height left between them, and the
// cards are then placed in a grid whose columns follow from the body's width. Title, field, body,
// hint and button are in the coordinates of bounds, while headers and cards are in those of the
// scrolled content, so a painter has to add the body's corner and take off the scroll offset.
PickerLayout layOutPicker(const PickerModel& model, const QRectF& bounds, const QFont& base) {
    PickerLayout out;
    const QRectF content = bounds.adjusted(kSheetInset, kSheetInset, -kSheetInset, -kSheetInset);

    // Header: the title on the left, the field on the right.
    const FilterField field(model.keys().query, model.lastEdit(), model.keys().allSelected);
    const QSizeF ideal = field.idealSize(base);
    const QFontMetricsF titleMetrics(pickerFont(base, 15, QFont::DemiBold));
    const double headerHeight = std::max(titleMetrics.height(), ideal.height());
    const double titleWidth = titleMetrics.horizontalAdvance(QString::fromStdString(PP::headerTitle(model)));
    // The title can claim at most half the width: with 956 to share, a title of 600 counts as 478
    // and leaves the field 468.
    const double fieldRoom = std::max(FilterField::kMinWidth,
                                      content.width() - std::min(titleWidth, content.width() / 2) - kHeaderSpacing);
    const double fieldWidth = std::min(ideal.width(), fieldRoom);
    out.field = QRectF(content.right() - fieldWidth, content.top() + (headerHeight - ideal.height()) / 2, fieldWidth,
                       ideal.height());
    out.title = QRectF(content.left(), content.top(), std::max(0.0, out.field.left() - kHeaderSpacing - content.left()),
                       headerHeight);

    // Footer: the hint, and the button while previews are off.
    const QFontMetricsF caption(pickerFont(base, kCaptionSize, QFont::Normal));
    const QFontMetricsF captionMedium(pickerFont(base, kCaptionSize, QFont::Medium));
    const double footerHeight = std::ceil(caption.height()) + 4;
    const double footerTop = content.bottom() - footerHeight;
    double hintRight = content.right();
    if (!model.previewsEnabled) {
        // Glyph, gap, text and two points to spare; paintFooter places the text by the same 11 +
        // 4.
        const double width = kCaptionSize + 4 + captionMedium.horizontalAdvance(qs(PP::kPreviewsButton)) + 2;
        out.button = QRectF(content.right() - width, footerTop, width, footerHeight);
        hintRight = out.button.left() - 8;
    }
    out.hint = QRectF(content.left(), footerTop, std::max(0.0, hintRight - content.left()), footerHeight);

    out.body = QRectF(content.left(), content.top() + headerHeight + kRowSpacing, content.width(),
                      std::max(0.0, footerTop - kRowSpacing - (content.top() + headerHeight + kRowSpacing)));

    // The sections in the body's scrolled content.
    const double width = std::max(0.0, out.body.width() - 2 * kBodyInset);
    // A width of 900 gives 916 / 226, so 4 columns of 213. The maximum matters for a single
    // column: 420 gives one of 340, centred with 40 left on either side.
    int columns = std::max(1, static_cast<int>(std::floor((width + kGridSpacing) / (kMinColumn + kGridSpacing))));
    double column = width < kMinColumn ? width : std::min(kMaxColumn, (width - (columns - 1) * kGridSpacing) / columns);
    if (width < kMinColumn) columns = 1;
    const double gridWidth = columns * column + (columns - 1) * kGridSpacing;
    const double gridLeft = kBodyInset + (width - gridWidth) / 2;
    const QFontMetricsF sectionMetrics(pickerFont(base, 12, QFont::DemiBold));

    double y = kBodyInset;
    bool first = true;
    for (const auto& section : PP::sections(model)) {
        if (!first) y += kSectionSpacing;
        first = false;
        if (!section.title.empty()) {
            const double height = 2 + sectionMetrics.height();
            out.headers.push_back({section.title, section.symbol, QRectF(kBodyInset, y, width, height)});
            y += height + kSectionHeaderGap;
        }
        const int count = static_cast<int>(section.cards.size());
        for (int k = 0; k < count; ++k) {
            const auto& card = section.cards[static_cast<std::size_t>(k)];
            const int row = k / columns, col = k % columns;
            // The item is kept as a pointer, so it has to outlive the layout. With 4 columns, k =
            // 5 goes to row 1, column 1.
            out.cards[card.item->id] = {card.index, card.item,
                                        QRectF(gridLeft + col * (column + kGridSpacing),
                                               y + row * (kCardHeight + kRowSpacing), column, kCardHeight)};
        }
        // Rounded up: 5 cards in 4 columns make 2 rows and add 2 · 197 + 16 = 410. An empty
        // section adds no row and no row spacing.
        const int rows = (count + columns - 1) / columns;
        if (rows > 0) y += rows * kCardHeight + (rows - 1) * kRowSpacing;
    }
    out.contentHeight = y + kBodyInset;
    return out;
}

} // namespace halvorin::views
