// Screenshots of a test desktop, kept in the build folder's renders/ so a
// person can look at what the run showed.
#pragma once

#include "e2e/support/XProbe.h"
#include "support/QtTestApp.h"

#include <QImage>
#include <QString>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace halvorin::e2e {

// What the root window shows in `area` (root pixels); a null image when the
// server refuses.
inline QImage grabScreen(XProbe& probe, const Rect& area) {
    xcb_connection_t* c = probe.connection();
    auto* image = xcb_get_image_reply(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, probe.root(), static_cast<std::int16_t>(area.minX()),
                      static_cast<std::int16_t>(area.minY()), static_cast<std::uint16_t>(area.width()),
                      static_cast<std::uint16_t>(area.height()), ~0u),
        nullptr);
    if (!image) return {};
    QImage shot = QImage(xcb_get_image_data(image), static_cast<int>(area.width()), static_cast<int>(area.height()),
                         QImage::Format_RGB32)
                      .copy();
    std::free(image);
    return shot;
}

// Waits (up to 3 s, for screenshots only) until what `area` shows stays
// the same over several reads: fades and springs have come to rest and the
// panels have painted their new size.
inline void settleScreen(XProbe& probe, const Rect& area) {
    QImage last;
    int same = 0;
    test::waitUntil(
        [&] {
            QImage now = grabScreen(probe, area);
            same = now == last ? same + 1 : 0;
            last = std::move(now);
            return same >= 25;
        },
        3000);
}

// Saves what `area` shows as renders/`name` under `renderDir`; true when written.
inline bool saveScreenshot(XProbe& probe, const Rect& area, const std::filesystem::path& renderDir,
                           const std::string& name) {
    QImage shot = grabScreen(probe, area);
    if (shot.isNull()) return false;
    std::error_code error;
    std::filesystem::create_directories(renderDir, error);
    return shot.save(QString::fromStdString((renderDir / name).string()));
}

} // namespace halvorin::e2e
