// The divider handle in the halvorin program on a private desktop, with each
// window manager: two xterms snapped left and right form a group; the
// pointer on their seam brings the handle (a screenshot is kept in the build
// folder), which takes clicks only on its bar and button; dragging it 200
// pixels right widens the left xterm and narrows the right one, a
// double-click splits them evenly, a click on the button swaps them, and a
// screen reader finds it by its name.
#include "e2e/support/AtSpi.h"
#include "e2e/support/DesktopFixture.h"
#include "e2e/support/Screenshot.h"
#include "e2e/support/Tiles.h"

#include <xcb/shape.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>

namespace halvorin::e2e {
namespace {

class DividerHandleE2E : public DesktopFixture, public ::testing::TestWithParam<WindowManagerKind> {
protected:
    void SetUp() override {
        ::setenv(kQtAccessibilityOn, "1", 1);
        DesktopSetup setup;
        setup.wm = GetParam();
        setup.withoutWindowManagerKeys = true;
        start(setup);
        if (HasFatalFailure()) return;
        try {
            auto env = desktop->programEnvironment();
            atspi = std::make_unique<AtSpi>(env.at("DBUS_SESSION_BUS_ADDRESS").value_or(""));
        } catch (const std::exception& e) {
            FAIL() << e.what();
        }
    }
    void TearDown() override {
        if (HasFailure() && desktop) std::cerr << "--- windows\n" << probe().describe() << "\n";
        stop(HasFailure());
        atspi.reset();
        ::unsetenv(kQtAccessibilityOn);
    }

    // An xterm, focused and snapped to `action` by a URL command.
    xcb_window_t snappedXterm(const std::string& title, const std::string& action, const Rect& tile) {
        xcb_window_t w = focusedXterm(title);
        EXPECT_TRUE(program->command({"halvorin://" + action}));
        // A window manager may still be placing a window it has just mapped
        // and put it back where it meant it to go: then once more.
        if (!landsOn(probe(), w, tile, std::chrono::seconds(3))) {
            EXPECT_TRUE(program->command({"halvorin://" + action}));
        }
        EXPECT_TRUE(landsOn(probe(), w, tile, kXTimeout));
        return w;
    }
    void moveTo(double x, double y) {
        xcb_test_fake_input(probe().connection(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, probe().root(),
                            static_cast<std::int16_t>(std::lround(x)), static_cast<std::int16_t>(std::lround(y)), 0);
        probe().sync();
    }
    void button(bool down) {
        xcb_test_fake_input(probe().connection(), down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME,
                            XCB_WINDOW_NONE, 0, 0, 0);
        probe().sync();
    }
    void click() {
        button(true);
        button(false);
    }
    // The program's panel 26 pixels wide (27 on a seam halfway between two
    // pixels, grown outwards to whole ones): the handle on a vertical seam.
    std::optional<XProbe::Overlay> handle() {
        for (const auto& overlay : probe().overlays())
            if (overlay.pid == static_cast<std::uint32_t>(program->pid()) &&
                (overlay.frame.width() == 26 || overlay.frame.width() == 27) && overlay.frame.height() > 100)
                return overlay;
        return std::nullopt;
    }
    // Comes onto the seam at x from the left, and waits for the handle. The
    // program groups a pair once it has seen both land, which under load can
    // be after the test saw them land and the pointer came to rest on the
    // seam: a hand that sees no handle comes again.
    ::testing::AssertionResult handleComesAt(double x, double y) {
        const auto deadline = std::chrono::steady_clock::now() + kXTimeout;
        do {
            moveTo(x - 60, y);
            moveTo(x - 30, y + 5);
            moveTo(x, y + 10);
            if (probe().waitFor([&] { return handle().has_value(); }, std::chrono::seconds(1)))
                return ::testing::AssertionSuccess();
        } while (std::chrono::steady_clock::now() < deadline);
        return ::testing::AssertionFailure() << "no handle on the seam at " << x << "\n" << probe().describe();
    }
    // Presses the bar at (x, y) and moves off it a few pixels at a time, as
    // a hand does, until the handle follows: the program locates a press
    // where the pointer is when it handles it, and a pointer already 200
    // pixels away by then would make it a click beside the handle, which
    // sends the handle away. Returns where the pointer is.
    ::testing::AssertionResult pressAndTakeHold(double x, double y, double& at) {
        moveTo(x, y);
        button(true);
        const double start = handle() ? handle()->frame.midX() : x;
        at = x;
        for (int i = 0; i < 40; ++i) {
            at = x + (i % 2 == 0 ? 3 : 6);
            moveTo(at, y);
            if (probe().waitFor([&] { return handle() && std::abs(handle()->frame.midX() - start) >= 2; },
                                std::chrono::milliseconds(250)))
                return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "the handle does not follow the pressed pointer\n"
                                             << probe().describe();
    }
    // Whether the window's input shape holds the point (window coordinates).
    bool takesPointerAt(xcb_window_t window, int x, int y) {
        xcb_connection_t* c = probe().connection();
        auto* reply = xcb_shape_get_rectangles_reply(c, xcb_shape_get_rectangles(c, window, XCB_SHAPE_SK_INPUT),
                                                     nullptr);
        if (!reply) return false;
        bool inside = false;
        const xcb_rectangle_t* rects = xcb_shape_get_rectangles_rectangles(reply);
        for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(reply); ++i)
            inside = inside || (x >= rects[i].x && x < rects[i].x + rects[i].width && y >= rects[i].y &&
                                y < rects[i].y + rects[i].height);
        std::free(reply);
        return inside;
    }

    std::unique_ptr<AtSpi> atspi;
};

TEST_P(DividerHandleE2E, TheSeamOfTwoGroupedXtermsResizesSplitsAndSwapsThem) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    const xcb_window_t left = snappedXterm("left", "leftHalf", kLeftHalf);
    const xcb_window_t right = snappedXterm("right", "rightHalf", kRightHalf);
    ASSERT_FALSE(HasFailure());
    const Rect left0 = *probe().outerFrame(left);
    const Rect right0 = *probe().outerFrame(right);
    const double seam = (left0.maxX() + right0.minX()) / 2;

    // Onto the seam: the handle comes, 26 pixels across it, along the span
    // both xterms share.
    ASSERT_TRUE(handleComesAt(seam, 300));
    const XProbe::Overlay shown = *handle();
    EXPECT_NEAR(shown.frame.midX(), seam, 1);
    EXPECT_EQ(shown.frame.minY(), std::max(left0.minY(), right0.minY()));
    EXPECT_EQ(shown.frame.maxY(), std::min(left0.maxY(), right0.maxY()));
    const Rect around(seam - 120, shown.frame.midY() - 200, 240, 400);
    settleScreen(probe(), around);
    EXPECT_TRUE(saveScreenshot(probe(), around, HALVORIN_RENDER_DIR, "divider_handle_" + nameOf(GetParam()) + ".png"));
    // Clicks land on the bar's band and the button only; beside them they
    // reach the xterms' own edges.
    EXPECT_TRUE(takesPointerAt(shown.window, 13, 60));
    EXPECT_TRUE(takesPointerAt(shown.window, 13 + 6, 60));
    EXPECT_FALSE(takesPointerAt(shown.window, 13 + 9, 60));
    EXPECT_FALSE(takesPointerAt(shown.window, 1, 60));
    EXPECT_TRUE(takesPointerAt(shown.window, 13 + 12, static_cast<int>(shown.frame.height() / 2)));

    // Resting on the bar brings its tool tip, though the handle's panel never
    // becomes the active window: one more small window of the program's.
    moveTo(shown.frame.midX(), shown.frame.minY() + 120);
    auto toolTip = [&]() -> std::optional<Rect> {
        for (const auto& overlay : probe().overlays())
            if (overlay.pid == static_cast<std::uint32_t>(program->pid()) && overlay.window != shown.window &&
                overlay.frame.height() < 80 && overlay.frame.width() > 150)
                return overlay.frame;
        return std::nullopt;
    };
    EXPECT_TRUE(probe().waitFor([&] { return toolTip().has_value(); }, kXTimeout)) << probe().describe();

    // A screen reader finds it by its name.
    auto app = atspi->application("halvorin", kXTimeout);
    ASSERT_TRUE(app) << "the program is not on the accessibility bus";
    auto element = atspi->find(*app, "separator", "Divider between windows", kXTimeout);
    ASSERT_TRUE(element) << "no separator called Divider between windows";
    EXPECT_EQ(atspi->description(*element),
              "Drag to resize both windows. Double-click to split evenly. The swap button exchanges them.");

    // Dragged 200 pixels right from a point of the bar: the left xterm
    // widens, the right one narrows, and the handle follows the seam.
    const double barY = shown.frame.minY() + 60;
    double at = 0;
    ASSERT_TRUE(pressAndTakeHold(shown.frame.midX(), barY, at));
    for (double x = at + 20; x < shown.frame.midX() + 200; x += 20) moveTo(x, barY);
    moveTo(shown.frame.midX() + 200, barY);
    button(false);
    const Size inc = resizeIncrement(probe().connection(), left);
    EXPECT_TRUE(probe().waitFor(
        [&] {
            auto l = probe().outerFrame(left);
            auto r = probe().outerFrame(right);
            return l && r && std::abs(r->minX() - (right0.minX() + 200)) <= 1 &&
                   l->width() > left0.width() + 200 - inc.width - 1 && r->width() <= right0.width() - 200 + 1;
        },
        kXTimeout))
        << probe().describe();
    EXPECT_TRUE(
        probe().waitFor([&] { return handle() && std::abs(handle()->frame.midX() - (seam + 200)) <= 1; }, kXTimeout))
        << "the handle follows the seam";

    // A double-click on the bar: both xterms as wide as each other, within a cell.
    moveTo(seam + 200, barY + 10);
    click();
    click();
    EXPECT_TRUE(probe().waitFor(
        [&] {
            auto l = probe().outerFrame(left);
            auto r = probe().outerFrame(right);
            return l && r && std::abs(l->width() - r->width()) <= inc.width + 1 &&
                   std::abs(l->minX() - left0.minX()) <= 1;
        },
        kXTimeout))
        << probe().describe();

    // The handle comes again on the new seam; a click on its button swaps them.
    const Rect leftEven = *probe().outerFrame(left);
    const Rect rightEven = *probe().outerFrame(right);
    const double evenSeam = (leftEven.maxX() + rightEven.minX()) / 2;
    moveTo(evenSeam - 200, 500);
    ASSERT_TRUE(probe().waitFor([&] { return !handle(); }, kXTimeout)) << "the handle left after the split";
    ASSERT_TRUE(handleComesAt(evenSeam, 500)) << "left " << leftEven << ", right " << rightEven;
    const Rect again = handle()->frame;
    moveTo(again.midX(), again.midY());
    click();
    EXPECT_TRUE(probe().waitFor(
        [&] {
            auto l = probe().outerFrame(left);
            auto r = probe().outerFrame(right);
            return l && r && l->minX() > r->minX() && std::abs(r->minX() - leftEven.minX()) <= 1;
        },
        kXTimeout))
        << probe().describe();
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, DividerHandleE2E,
                         ::testing::Values(WindowManagerKind::openbox, WindowManagerKind::xfwm4), windowManagerName);

} // namespace
} // namespace halvorin::e2e
