// Where everything of the picker's sheet goes: the header with the title and
// the search field, the footer with the hint and the button, and the cards
// of each section in an adaptive grid inside the scrolled body.
#pragma once

#include "picker/PickerModel.h"

#include <QFont>
#include <QRectF>
#include <QString>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace halvorin::views {

// Sizes, in points.
namespace pickerMetrics {
inline constexpr double kSheetRadius = 18;
inline constexpr double kSheetInset = 22;
inline constexpr double kRowSpacing = 16;
inline constexpr double kSectionSpacing = 14;
inline constexpr double kBodyInset = 6;
inline constexpr double kMinColumn = 210;
inline constexpr double kMaxColumn = 340;
inline constexpr double kGridSpacing = 16;
inline constexpr double kCardInset = 10;
inline constexpr double kCardRadius = 14;
inline constexpr double kPreviewHeight = 150;
inline constexpr double kPreviewRadius = 9;
inline constexpr double kLabelRowHeight = 18;
inline constexpr double kCardHeight = kCardInset + kPreviewHeight + 9 + kLabelRowHeight + kCardInset;
inline constexpr double kHeaderSpacing = 10;
inline constexpr double kSectionHeaderGap = 8; // between a section's title and its cards
inline constexpr double kLabelSpacing = 7;
inline constexpr double kIconSize = 18;
inline constexpr double kStarSize = 10;
inline constexpr double kPreviewIcon = 76;
inline constexpr double kBadgeSize = 20;
inline constexpr double kBadgeInset = 7;
inline constexpr double kEntranceRise = 14;
inline constexpr double kCaptionSize = 11;
inline constexpr double kTitle3Size = 15;
} // namespace pickerMetrics

inline QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }

struct PickerLayout {
    struct PlacedCard {
        int index = 0;
        const PickerItem* item = nullptr;
        QRectF frame; // in the scrolled content's coordinates
    };
    struct SectionHeader {
        std::string title;
        std::string symbol;
        QRectF frame; // in the scrolled content's coordinates
    };

    QRectF title;
    QRectF field;
    QRectF body;
    QRectF hint;
    QRectF button; // empty without the button
    double contentHeight = 0;
    std::vector<SectionHeader> headers;
    std::map<int, PlacedCard> cards; // by item id
};

// The layout of `model`'s sheet filling `bounds`, its text in `font`.
PickerLayout layOutPicker(const PickerModel& model, const QRectF& bounds, const QFont& font);

} // namespace halvorin::views
