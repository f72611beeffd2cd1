// A client's visible frame from its geometry, the window manager's
// decorations and the invisible margins of a client-side-decorated window,
// and the request that gives it a wanted visible frame.
#include "platform/x11/Frames.h"

#include <gtest/gtest.h>

namespace halvorin::x11 {

// How failures show a root rectangle (monitor_layout_test.cpp).
void PrintTo(const RootRect& r, std::ostream* os);

namespace {

TEST(FrameMargins, TheVisibleFrameAndTheRequestForItAreInverse) {
    struct Case {
        const char* what;
        ClientFrame frame;
        RootRect visible;
    };
    // A 26/26/23/29 shadow is what a GTK 3 header-bar window draws.
    const Case cases[] = {
        {"bare client", {{100, 50, 400, 300}, 0, {}, {}, false}, {100, 50, 400, 300}},
        {"decorated by the window manager", {{105, 80, 400, 300}, 0, {5, 5, 30, 5}, {}, false}, {100, 50, 410, 335}},
        {"with a border of its own", {{102, 52, 400, 300}, 2, {}, {}, false}, {100, 50, 404, 304}},
        {"drawing its own shadow", {{74, 27, 452, 352}, 0, {}, {26, 26, 23, 29}, true}, {100, 50, 400, 300}},
        {"shadow and decorations", {{79, 57, 452, 352}, 0, {5, 5, 30, 5}, {26, 26, 23, 29}, true}, {100, 50, 410, 335}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.frame.outer(), c.visible);
        // Asking for where it is gives its frame's corner and its own size.
        const RootRect same = c.frame.request(c.visible);
        EXPECT_EQ(same.width, c.frame.client.width);
        EXPECT_EQ(same.height, c.frame.client.height);
        // Moved and resized, the client lands where its visible frame should.
        const RootRect wanted{0, 40, 960, 1160};
        const RootRect request = c.frame.request(wanted);
        ClientFrame landed = c.frame;
        landed.client = {request.x + c.frame.border + c.frame.extents.left,
                         request.y + c.frame.border + c.frame.extents.top, request.width, request.height};
        EXPECT_EQ(landed.outer(), wanted);
    }
}

TEST(FrameMargins, RequestedSizesStayWithinWhatXAllows) {
    const ClientFrame decorated{{5, 30, 400, 300}, 0, {5, 5, 30, 5}, {}, false};
    EXPECT_EQ(decorated.request({0, 0, 4, 4}), (RootRect{0, 0, 1, 1}));
    EXPECT_EQ(decorated.request({0, 0, 90000, 90000}), (RootRect{0, 0, 32767, 32767}));
}

} // namespace
} // namespace halvorin::x11
