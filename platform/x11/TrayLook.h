// What the system tray shows of itself: the colours it asks icons to use,
// and the screen where our icon is docked.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

#include <optional>

namespace halvorin::x11 {

class Connection;

// The foreground colour the tray of the connection's screen publishes for
// its icons (_NET_SYSTEM_TRAY_COLORS on the tray's selection owner), if any.
std::optional<QColor> trayForeground(const Connection& conn);

// What the root window shows in `area` (device pixels, within the screen);
// a null image when the server refuses or uses a pixel layout other than
// 32 bits per pixel.
QImage screenArea(const Connection& conn, const QRect& area);

} // namespace halvorin::x11
