// The settings window's glyphs: its tabs, its status marks and the reset arrow.
#pragma once

#include <QColor>
#include <QRectF>

#include <string>

class QPainter;

namespace halvorin::qt {

// True for "gearshape", "keyboard", "list.bullet.rectangle", "info.circle",
// "checkmark.circle.fill", "exclamationmark.circle.fill",
// "arrow.counterclockwise", and the App Rules tab's "arrow.right" and "trash".
bool hasSettingsGlyph(const std::string& name);
// Draws one of them in `square`; the filled marks cut their sign out in white.
void paintSettingsGlyph(QPainter& painter, const std::string& name, const QRectF& square, const QColor& color);

} // namespace halvorin::qt
