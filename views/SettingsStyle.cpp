// The settings window's captions and secondary colour.
#include "views/SettingsStyle.h"

#include <QPalette>

#include <algorithm>
#include <cmath>

namespace halvorin::views::settings {

// Derives smaller or rescaled fonts and a dimmed text colour from the base font or palette handed
// in, and combines them into caption labels. A font keeps the unit it came in, pixels or points,
// because Qt reports -1 for the other one.
QFont captionFont(const QFont& base) {
    QFont font = base;
    // Whole-number division rounds down: 16 pixels give 12, and 11 give 8, which the floor lifts
    // to 9.
    if (base.pixelSize() > 0) font.setPixelSize(std::max(9, base.pixelSize() * 10 / 13));
    else font.setPointSizeF(std::max(7.0, base.pointSizeF() * 10 / 13));
    return font;
}

QFont scaledFont(const QFont& base, double size, QFont::Weight weight) {
    QFont font = base;
    // A 16 pixel base asked for size 22 gives 16 * 22 / 13 = 27.08, so 27.
    if (base.pixelSize() > 0)
        font.setPixelSize(std::max(9, static_cast<int>(std::lround(base.pixelSize() * size / kBody))));
    else font.setPointSizeF(std::max(7.0, base.pointSizeF() * size / kBody));
    font.setWeight(weight);
    return font;
}

QColor secondaryColor(const QPalette& palette) {
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(0.6f);
    return color;
}

QLabel* captionLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(captionFont(label->font()));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, secondaryColor(palette));
    label->setPalette(palette);
    return label;
}

} // namespace halvorin::views::settings
