// A system tray on the test desktop: where the program's icon docked in it,
// and a click on the icon as the user's pointer gives it.
#pragma once

#include "e2e/support/TestDesktop.h"
#include "e2e/support/XProbe.h"

#include <xcb/xtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

namespace halvorin::e2e {

// A tray along the bottom edge (trayer), 28 pixels high, reserving its strut.
inline xcb_window_t launchTrayer(TestDesktop& desktop) {
    return desktop.launch({"trayer", "--edge", "bottom", "--align", "right", "--widthtype", "request", "--height", "28",
                           "--SetDockType", "true", "--SetPartialStrut", "true"});
}

// The icon of process `pid` docked somewhere inside `tray` (a window below
// it, never `tray` itself), with its place on the screen.
inline std::optional<Rect> dockedIcon(XProbe& probe, xcb_window_t tray, std::uint32_t pid, int depth = 0) {
    xcb_connection_t* c = probe.connection();
    auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, tray), nullptr);
    if (!tree) return std::nullopt;
    std::vector<xcb_window_t> children(xcb_query_tree_children(tree),
                                       xcb_query_tree_children(tree) + xcb_query_tree_children_length(tree));
    std::free(tree);
    for (xcb_window_t child : children) {
        if (depth > 0 && probe.viewable(child) && probe.cardinal(child, "_NET_WM_PID") == pid) {
            auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, child), nullptr);
            auto* place = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, child, probe.root(), 0, 0),
                                                          nullptr);
            std::optional<Rect> out;
            if (geometry && place) out = Rect(place->dst_x, place->dst_y, geometry->width, geometry->height);
            std::free(geometry);
            std::free(place);
            if (out) return out;
        }
        if (auto found = dockedIcon(probe, child, pid, depth + 1)) return found;
    }
    return std::nullopt;
}

// Moves the pointer to `at` (root pixels) and clicks the first button there.
inline void clickAt(XProbe& probe, Point at) {
    xcb_connection_t* c = probe.connection();
    xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, probe.root(), static_cast<std::int16_t>(at.x),
                        static_cast<std::int16_t>(at.y), 0);
    xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    probe.sync();
}

} // namespace halvorin::e2e
