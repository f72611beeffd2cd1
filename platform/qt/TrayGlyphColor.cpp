// The colour of the tray glyph: one that stands out from the panel behind it.
#include "platform/qt/TrayGlyphColor.h"

#include <algorithm>
#include <cmath>

namespace halvorin::qt {

namespace {

// Picks a glyph colour by measuring its contrast with pixels sampled from the panel.
// pixelsAroundGlyph yields such a sample, and trayGlyphColor tries the tray's colour, then the
// preferred one, then black or white, judging each through contrastWithMost. That ranks the
// contrastRatio of a colour with each pixel, which rests on the weighted luminance worked out
// here. No state is kept between calls.
double luminance(QRgb rgb) {
    auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

// The contrast `color` keeps with all but the tenth of `behind` it stands
// out from least: a stray pixel of a neighbouring icon does not decide.
double contrastWithMost(QRgb color, const std::vector<QRgb>& behind) {
    std::vector<double> ratios;
    ratios.reserve(behind.size());
    for (QRgb pixel : behind) ratios.push_back(contrastRatio(color, pixel));
    // With 25 pixels the index is 2, so the third-lowest ratio is the answer; below 10 pixels it
    // is 0, the lowest. The list must not be empty, because the iterator is dereferenced.
    const auto tenth = ratios.begin() + static_cast<std::ptrdiff_t>(ratios.size() / 10);
    std::nth_element(ratios.begin(), tenth, ratios.end());
    return *tenth;
}

} // namespace

double contrastRatio(QRgb a, QRgb b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor trayGlyphColor(const std::optional<QColor>& trayForeground, const std::vector<QRgb>& behind,
                      const QColor& preferred) {
    // contrastWithMost needs at least one pixel, so an empty sample is settled before it is
    // called.
    if (behind.empty()) return trayForeground.value_or(preferred);
    if (trayForeground && contrastWithMost(trayForeground->rgb(), behind) >= kLeastGlyphContrast)
        return *trayForeground;
    if (contrastWithMost(preferred.rgb(), behind) >= kLeastGlyphContrast) return preferred;
    const QColor black(Qt::black), white(Qt::white);
    return contrastWithMost(black.rgb(), behind) >= contrastWithMost(white.rgb(), behind) ? black : white;
}

std::vector<QRgb> pixelsAroundGlyph(const QImage& shot, const QImage& glyph) {
    std::vector<QRgb> around;
    if (shot.size() != glyph.size()) return around;
    const QImage alpha = glyph.convertToFormat(QImage::Format_ARGB32);
    auto bare = [&](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int nx = x + dx, ny = y + dy;
                // Neighbours beyond the image edge count as unpainted, so border pixels can still
                // be bare.
                if (nx >= 0 && ny >= 0 && nx < alpha.width() && ny < alpha.height() && qAlpha(alpha.pixel(nx, ny)) > 0)
                    return false;
            }
        return true;
    };
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (bare(x, y)) around.push_back(shot.pixel(x, y) | 0xff000000u);
    return around;
}

} // namespace halvorin::qt
