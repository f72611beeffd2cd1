// Panel input shapes through XFixes: a region of rectangles set as the
// window's input shape (the Shape extension's input kind).
#include "platform/x11/PanelInputShape.h"

#include "platform/qt/QtPanel.h"

#include <QGuiApplication>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <vector>

namespace halvorin::x11 {

namespace {
// The Shape extension's kind for the input region (ShapeInput).
constexpr std::uint8_t kShapeInput = 2;
} // namespace

void installPanelInputShapes() {
    // Processes without a GUI application (tools, tests) have no panels to shape.
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* native = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = native ? native->connection() : nullptr;
    if (!c) return;
    // Qt asks for XFixes itself (it needs version 2 or later for its
    // selections); without it the panels take the pointer everywhere.
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (!xfixes || !xfixes->present) return;
    qt::setInputShapeSetter([c](WId window, const QRegion& region) {
        std::vector<xcb_rectangle_t> rects;
        rects.reserve(static_cast<std::size_t>(region.rectCount()));
        for (const QRect& r : region)
            rects.push_back({static_cast<std::int16_t>(r.x()), static_cast<std::int16_t>(r.y()),
                             static_cast<std::uint16_t>(r.width()), static_cast<std::uint16_t>(r.height())});
        const xcb_xfixes_region_t id = xcb_generate_id(c);
        xcb_xfixes_create_region(c, id, static_cast<std::uint32_t>(rects.size()), rects.data());
        xcb_xfixes_set_window_shape_region(c, static_cast<xcb_window_t>(window), kShapeInput, 0, 0, id);
        xcb_xfixes_destroy_region(c, id);
        xcb_flush(c);
    });
}

} // namespace halvorin::x11
