// Our own drawings for the symbol names the program shows ("rectangle.split.2x1", …).
#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QRectF>

#include <functional>
#include <string>

class QPainter;

namespace halvorin::qt {

// True for the names we draw ("rectangle.split.2x1", the picker's
// "magnifyingglass", "star.fill", "plus.app", "eye", "sparkles", …); any
// other name draws a plain rounded rectangle.
bool hasGlyph(const std::string& name);

// Draws the glyph for `name` into `box` (kept square and centred in it):
// outlines stroked, the star and the sparkles filled.
void paintGlyph(QPainter& painter, const std::string& name, const QRectF& box, const QColor& color);

// The glyph on a transparent square image of `size` pixels.
QImage renderGlyph(const std::string& name, int size, const QColor& color);

// An icon that draws the glyph sharply at whatever size it is asked for.
QIcon glyphIcon(const std::string& name, const QColor& color);
// The same for the tray: it carries `themeName`, the installed icon that a
// tray drawing the icon itself shows instead, and calls `painted` each time
// it is drawn.
QIcon trayGlyphIcon(const std::string& name, const QColor& color, const QString& themeName,
                    std::function<void()> painted);

} // namespace halvorin::qt
