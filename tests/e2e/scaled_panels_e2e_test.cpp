// The halvorin program with Qt scaling its windows (twice the pixels for
// each of its own, for the whole program, for the screen, or from a font
// resolution of 192): every panel still lies on the device pixels of the
// window or place it belongs to, within the one pixel that Qt's whole
// pixels at twice the scale allow, and the panels sized for their content
// take twice the pixels, so that it fits. The zone preview of a drag to the
// left edge, the layout bar of a drag to the top centre, the divider handle
// on the seam of two snapped xterms and the switch pill on the top of one; a
// screenshot of each goes to renders/.
#include "e2e/support/DesktopFixture.h"
#include "e2e/support/Screenshot.h"
#include "e2e/support/Tiles.h"
#include "e2e/support/TitleBarDrag.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace halvorin::e2e {
namespace {

struct Scaling {
    const char* name;
    const char* variable; // set to 2; none: the font resolution is 192
};

class ScaledPanels : public DesktopFixture, public ::testing::TestWithParam<Scaling> {
protected:
    void SetUp() override { start({WindowManagerKind::openbox, false}); }
    void startScaled() {
        program = std::make_unique<RealProgram>(*desktop);
        if (GetParam().variable) {
            program->extraEnvironment = {{GetParam().variable, "2"}};
        } else {
            // Where a desktop keeps its font resolution for X programs.
            const std::string resources = "Xft.dpi:\t192\n";
            xcb_change_property(probe().connection(), XCB_PROP_MODE_REPLACE, probe().root(),
                                probe().atom("RESOURCE_MANAGER"), XCB_ATOM_STRING, 8,
                                static_cast<std::uint32_t>(resources.size()), resources.data());
            std::free(
                xcb_get_input_focus_reply(probe().connection(), xcb_get_input_focus(probe().connection()), nullptr));
        }
        ASSERT_TRUE(program->start());
        drag = std::make_unique<TitleBarDrag>(probe(), kXTimeout);
    }
    void TearDown() override {
        if (HasFailure() && desktop) std::cerr << "--- windows\n" << probe().describe() << "\n";
        drag.reset();
        stop(HasFailure());
    }

    bool near(const Rect& a, const Rect& b, double within) {
        return std::abs(a.minX() - b.minX()) <= within && std::abs(a.minY() - b.minY()) <= within &&
               std::abs(a.maxX() - b.maxX()) <= within && std::abs(a.maxY() - b.maxY()) <= within;
    }
    void screenshot(const Rect& area, const std::string& name) {
        settleScreen(probe(), area);
        EXPECT_TRUE(saveScreenshot(probe(), area, HALVORIN_RENDER_DIR,
                                   std::string("scaled_") + GetParam().name + "_" + name + ".png"));
    }
    void moveTo(double x, double y) { drag->moveTo(x, y); }
    xcb_window_t snappedXterm(const std::string& title, const std::string& action, const Rect& tile) {
        const xcb_window_t w = focusedXterm(title);
        EXPECT_TRUE(program->command({"halvorin://" + action}));
        if (!landsOn(probe(), w, tile, std::chrono::seconds(3))) {
            EXPECT_TRUE(program->command({"halvorin://" + action}));
        }
        EXPECT_TRUE(landsOn(probe(), w, tile, kXTimeout));
        return w;
    }

    std::unique_ptr<TitleBarDrag> drag;
};

TEST_P(ScaledPanels, EveryPanelLiesOnItsWindowsPixelsAtTwiceTheScale) {
    ASSERT_NO_FATAL_FAILURE(startScaled());

    // The zone preview of a drag to the left edge: the left half, within
    // its inset.
    const xcb_window_t term = desktop->launch({"xterm", "-T", "dragged", "-geometry", "80x24+400+200"});
    probe().watch(term);
    ASSERT_TRUE(drag->to(term, {2, 400}));
    EXPECT_TRUE(drag->holdUntil(
        {0, 3}, [&] { return programPanel([&](const Rect& r) { return near(r, kLeftHalf, 24); }).has_value(); }))
        << "no zone preview over the left half; halvorin shows" << programPanels();
    screenshot(kScreen, "zone_preview");
    drag->drop();
    ASSERT_TRUE(landsOn(probe(), term, kLeftHalf, kXTimeout));

    // The layout bar of a drag to the top centre: 640 by 104 points,
    // centred, 10 points below the top.
    const Rect bar(160, 20, 1280, 208);
    ASSERT_TRUE(drag->to(term, {800, 3}));
    EXPECT_TRUE(drag->holdUntil(
        {3, 0}, [&] { return programPanel([&](const Rect& r) { return near(r, bar, 2); }).has_value(); }))
        << "no layout bar at " << bar << "; halvorin shows" << programPanels();
    screenshot(Rect(0, 0, 1600, 260), "layout_bar");
    drag->moveTo(800, 600);
    drag->drop();
    EXPECT_TRUE(
        probe().waitFor([&] { return !programPanel([&](const Rect& r) { return near(r, bar, 2); }); }, kXTimeout));

    // The divider handle on the seam of two snapped xterms, along the span
    // they share.
    const xcb_window_t left = snappedXterm("left", "leftHalf", kLeftHalf);
    const xcb_window_t right = snappedXterm("right", "rightHalf", kRightHalf);
    ASSERT_FALSE(HasFailure());
    const Rect l = *probe().outerFrame(left);
    const Rect r = *probe().outerFrame(right);
    const double seam = (l.maxX() + r.minX()) / 2;
    auto handle = [&] {
        return programPanel([&](const Rect& f) { return f.width() >= 50 && f.width() <= 54 && f.height() > 100; });
    };
    std::optional<Rect> shown;
    for (int i = 0; i < 10 && !shown; ++i) {
        moveTo(seam - 60, 300);
        moveTo(seam - 30, 305);
        moveTo(seam, 310);
        if (probe().waitFor([&] { return handle().has_value(); }, std::chrono::seconds(1))) shown = handle();
    }
    ASSERT_TRUE(shown) << "no divider handle; halvorin shows" << programPanels();
    EXPECT_TRUE(near(
        *shown,
        Rect(seam - 26, std::max(l.minY(), r.minY()), 52, std::min(l.maxY(), r.maxY()) - std::max(l.minY(), r.minY())),
        1))
        << "the handle is at " << *shown << " on the seam at " << seam;
    screenshot(Rect(seam - 120, 100, 240, 400), "divider_handle");

    // The switch pill over the top of the left xterm, centred near its top
    // edge: 104 by 28 points, 3 points below it.
    moveTo(l.midX() - 150, l.minY() + 60);
    moveTo(l.midX() - 120, l.minY() + 10);
    auto pill = [&] {
        return programPanel(
            [&](const Rect& f) { return f.minY() <= l.minY() + 40 && f.height() < 80 && f.width() < 300; });
    };
    ASSERT_TRUE(probe().waitFor([&] { return pill().has_value(); }, kXTimeout)) << programPanels();
    const Rect expected(std::floor(l.midX() - 104), l.minY() + 6, 208, 56);
    EXPECT_TRUE(near(*pill(), expected, 1)) << "the pill is at " << *pill() << ", not at " << expected;
    screenshot(Rect(0, 0, 800, 120), "switch_pill");
}

INSTANTIATE_TEST_SUITE_P(Scalings, ScaledPanels,
                         ::testing::Values(Scaling{"program", "QT_SCALE_FACTOR"},
                                           Scaling{"screen", "QT_SCREEN_SCALE_FACTORS"}, Scaling{"font", nullptr}),
                         [](const ::testing::TestParamInfo<Scaling>& info) { return std::string(info.param.name); });

} // namespace
} // namespace halvorin::e2e
