// The picker's colours by role, taken from the desktop's palette when drawn, and its fonts.
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace halvorin::views {

// Roles resolved against a palette, so light and dark desktops both read
// well: the accent is the selection highlight, the primary colour the window
// text, secondary and tertiary labels the window text at lower strengths.
class PickerColors {
public:
    explicit PickerColors(const QPalette& palette) : m_palette(palette) {}

    QColor accent(double alpha = 1) const { return with(m_palette.color(QPalette::Highlight), alpha); }
    QColor primary(double alpha = 1) const { return with(m_palette.color(QPalette::WindowText), alpha); }
    QColor secondary() const { return primary(0.6); }
    QColor tertiary() const { return primary(0.4); }
    // The sheet's translucent material.
    QColor material() const { return with(m_palette.color(QPalette::Window), 0.94); }
    QColor textBackground(double alpha) const { return with(m_palette.color(QPalette::Base), alpha); }
    QColor selectedTextBackground() const { return accent(0.35); }

    static QColor with(QColor c, double alpha) {
        c.setAlphaF(static_cast<float>(std::clamp(c.alphaF() * alpha, 0.0, 1.0)));
        return c;
    }
    // Between `a` (at 0) and `b` (at 1), components and alpha alike.
    static QColor mix(const QColor& a, const QColor& b, double t) {
        t = std::clamp(t, 0.0, 1.0);
        auto m = [t](float x, float y) { return x + (y - x) * static_cast<float>(t); };
        return QColor::fromRgbF(m(a.redF(), b.redF()), m(a.greenF(), b.greenF()), m(a.blueF(), b.blueF()),
                                m(a.alphaF(), b.alphaF()));
    }

private:
    QPalette m_palette;
};

// The desktop's font family at a size in pixels (one pixel per point of the layout)
// and a weight.
inline QFont pickerFont(const QFont& base, double pixels, QFont::Weight weight) {
    QFont f = base;
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels))));
    f.setWeight(weight);
    return f;
}

} // namespace halvorin::views
