// The program's own icon (the one installed beside its desktop file: a dark
// rounded window split into two halves), drawn at any size for its windows.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QRectF>

class QPainter;

namespace halvorin::views {

// Draws the icon into the square centred in `box`.
void paintAppIcon(QPainter& painter, const QRectF& box);
// The icon `points` wide at `scale` device pixels per point.
QPixmap appIconPixmap(int points, qreal scale);
// As a window icon, sharp at whatever size the desktop asks for.
QIcon appIcon();

} // namespace halvorin::views
