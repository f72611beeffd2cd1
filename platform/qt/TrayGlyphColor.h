// The colour of the tray glyph: one that stands out from the panel behind it.
#pragma once

#include <QColor>
#include <QImage>
#include <QRgb>

#include <optional>
#include <vector>

namespace halvorin::qt {

// How far apart two colours read (1:1 to 21:1), from their relative
// luminance as screen readability is measured.
double contrastRatio(QRgb a, QRgb b);

// The least contrast a glyph must have with its panel to be made out.
inline constexpr double kLeastGlyphContrast = 3.0;

// The glyph's colour: the tray's own foreground, else `preferred` (the
// desktop's text colour), when it stands out from `behind` (pixels of the
// panel around the glyph) by kLeastGlyphContrast; otherwise black or white,
// whichever stands out more, which one of them always does by more than 4:1.
// With nothing known of the panel, the tray's foreground or `preferred`.
QColor trayGlyphColor(const std::optional<QColor>& trayForeground, const std::vector<QRgb>& behind,
                      const QColor& preferred);

// The pixels of `shot` that `glyph` (an image of the same size, drawn where
// the shot was taken) leaves bare, one pixel clear of any it paints: what
// the panel shows around the glyph.
std::vector<QRgb> pixelsAroundGlyph(const QImage& shot, const QImage& glyph);

} // namespace halvorin::qt
