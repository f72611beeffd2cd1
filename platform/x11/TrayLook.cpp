// What the system tray shows of itself: the colours it asks icons to use,
// and the screen where our icon is docked.
#include "platform/x11/TrayLook.h"

#include "platform/x11/Connection.h"
#include "platform/x11/Properties.h"

#include <algorithm>
#include <string>

namespace halvorin::x11 {

namespace {

// Waits for the server's answer on each call. The 0 is only_if_exists, so a name nobody has used
// yet is created, and XCB_ATOM_NONE comes back only when the reply fails.
xcb_atom_t intern(const Connection& conn, const std::string& name) {
    Owned<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        conn.get(), xcb_intern_atom(conn.get(), 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr));
    conn.noteReplyRead();
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The number of the connection's screen, which names its tray selection.
int screenNumber(const Connection& conn) {
    int number = 0;
    // Roots come in screen order: a connection on the second root gives 1, and so
    // _NET_SYSTEM_TRAY_S1.
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(conn.get())); it.rem; xcb_screen_next(&it), ++number)
        if (it.data->root == conn.root()) return number;
    return 0;
}

} // namespace

std::optional<QColor> trayForeground(const Connection& conn) {
    const xcb_atom_t selection = intern(conn, "_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber(conn)));
    Owned<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(conn.get(), xcb_get_selection_owner(conn.get(), selection), nullptr));
    conn.noteReplyRead();
    // No owner means no tray is running on this screen.
    if (!owner || owner->owner == XCB_WINDOW_NONE) return std::nullopt;
    // Foreground, error, warning and success, each as 16-bit red, green, blue.
    const auto colors = readValues32(conn, owner->owner, intern(conn, "_NET_SYSTEM_TRAY_COLORS"), XCB_ATOM_CARDINAL);
    // Only the foreground's three values are needed, so a shorter list than the full twelve still
    // serves.
    if (!colors || colors->size() < 3) return std::nullopt;
    // Clamped before narrowing: 0x10000 becomes 0xffff, where a bare cast would wrap it to 0.
    auto channel = [](std::uint32_t value) { return static_cast<quint16>(std::min<std::uint32_t>(value, 0xffff)); };
    return QColor::fromRgba64(channel((*colors)[0]), channel((*colors)[1]), channel((*colors)[2]));
}

QImage screenArea(const Connection& conn, const QRect& area) {
    const xcb_screen_t& screen = conn.screen();
    const QRect within = area.intersected(QRect(0, 0, screen.width_in_pixels, screen.height_in_pixels));
    // An area partly off the screen is refused, not clipped: at x 1910, 20 wide, on a 1920 screen,
    // only 10 columns remain. The server would answer such a request with an error.
    if (within.isEmpty() || within != area) return {};
    Owned<xcb_get_image_reply_t> image(xcb_get_image_reply(
        conn.get(),
        xcb_get_image(conn.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, conn.root(), static_cast<std::int16_t>(area.x()),
                      static_cast<std::int16_t>(area.y()), static_cast<std::uint16_t>(area.width()),
                      static_cast<std::uint16_t>(area.height()), ~0u),
        nullptr));
    conn.noteReplyRead();
    // Four bytes a pixel without row padding: 24 by 24 gives 2304. Depth 24 packed in three bytes
    // would give 1728 and is turned down below.
    const auto bytes = static_cast<qsizetype>(area.width()) * area.height() * 4;
    if (!image || (image->depth != 24 && image->depth != 32) || xcb_get_image_data_length(image.get()) != bytes)
        return {};
    // The QImage only borrows the reply's memory, which goes when `image` does, hence the deep
    // copy.
    return QImage(xcb_get_image_data(image.get()), area.width(), area.height(), QImage::Format_RGB32).copy();
}

} // namespace halvorin::x11
