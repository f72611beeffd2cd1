// The settings and welcome windows' glyphs: the tabs, the status marks, the
// rules' and the tour's symbols.
#pragma once

#include <QColor>
#include <QRectF>

#include <string>

class QPainter;

namespace halvorin::qt {

// True for "gearshape", "keyboard", "list.bullet.rectangle", "info.circle",
// "checkmark.circle.fill", "exclamationmark.circle.fill",
// "arrow.counterclockwise", the App Rules tab's "arrow.right" and "trash",
// and the welcome tour's "hand.raised.fill", "rectangle.on.rectangle",
// "rectangle.split.2x2", "arrow.left.to.line", "rectangle.3.group",
// "control" and "arrow.left.and.right".
bool hasSettingsGlyph(const std::string& name);
// Draws one of them in `square`; the filled marks cut their sign out in white.
void paintSettingsGlyph(QPainter& painter, const std::string& name, const QRectF& square, const QColor& color);

} // namespace halvorin::qt
