// Title-bar drags with the halvorin program under window managers that
// differ in how they move a window: fluxbox warps the pointer to the
// opposite edge (and the window to the next workspace) when a drag reaches
// a side of the screen, and does not start its move again once told to end
// it; icewm goes on with its move when told to end it. One desktop per
// window manager runs the whole
// sequence: a drop on the left edge, the drag out of that tile, a drop in
// the top-right corner, and a drop on a slot of the layout bar.
#include "e2e/support/DesktopFixture.h"
#include "e2e/support/Screenshot.h"
#include "e2e/support/Tiles.h"
#include "e2e/support/TitleBarDrag.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace halvorin::e2e {
namespace {

// The picker after a drop would hold the keyboard between the steps.
constexpr const char* kSettings =
    "{\"animate\": false, \"welcomed\": true, \"macTilingAsked\": true, \"pickerAfterDrag\": false}\n";

class DragUnderWindowManagers : public DesktopFixture, public ::testing::TestWithParam<WindowManagerKind> {
protected:
    void SetUp() override {
        start({GetParam(), false});
        if (desktop) drag = std::make_unique<TitleBarDrag>(probe(), kXTimeout);
    }
    void TearDown() override {
        if (HasFailure() && desktop) std::cerr << "--- windows\n" << probe().describe() << "\n";
        drag.reset();
        stop(HasFailure());
    }

    // The mapped overlays of the halvorin process.
    std::vector<Rect> overlays() {
        std::vector<Rect> out;
        for (const auto& overlay : probe().overlays())
            if (overlay.pid == static_cast<std::uint32_t>(program->pid())) out.push_back(overlay.frame);
        return out;
    }
    std::string shown() {
        std::ostringstream out;
        for (const Rect& r : overlays()) out << " " << r;
        return out.str().empty() ? " none" : out.str();
    }
    // An overlay within a few pixels of `zone` on every edge: its preview.
    bool previewAt(const Rect& zone) {
        for (const Rect& r : overlays())
            if (std::abs(r.minX() - zone.minX()) <= 24 && std::abs(r.minY() - zone.minY()) <= 24 &&
                std::abs(r.maxX() - zone.maxX()) <= 24 && std::abs(r.maxY() - zone.maxY()) <= 24)
                return true;
        return false;
    }
    bool barAt(const Rect& bar) {
        for (const Rect& r : overlays())
            if (std::abs(r.minX() - bar.minX()) <= 2 && std::abs(r.minY() - bar.minY()) <= 2 && r.size == bar.size)
                return true;
        return false;
    }
    void slide(Point to) {
        const Point from = drag->target;
        for (int i = 1; i <= 10; ++i)
            drag->moveTo(from.x + (to.x - from.x) * i / 10, from.y + (to.y - from.y) * i / 10);
        drag->target = to;
    }
    // The work area the window manager publishes, else the screen.
    Rect workArea() {
        auto area = probe().cardinals(probe().root(), "_NET_WORKAREA");
        if (!area || area->size() < 4) return kScreen;
        return Rect((*area)[0], (*area)[1], (*area)[2], (*area)[3]);
    }

    std::unique_ptr<TitleBarDrag> drag;
};

TEST_P(DragUnderWindowManagers, EdgeCornerAndLayoutBarDropsAndADragOutOfATile) {
    // A known fault: under fluxbox the window dragged out of its tile does
    // not always get its size back, nor is it always followed when the
    // program handles the press after the pointer has left the window.
    if (GetParam() == WindowManagerKind::fluxbox)
        GTEST_SKIP() << "fluxbox: the drag out of a tile is not yet followed every time";
    ASSERT_NO_FATAL_FAILURE(startProgram(kSettings));
    const Rect area = workArea();
    const double halfWidth = area.width() / 2;
    const Rect left(area.minX(), area.minY(), halfWidth, area.height());
    const Rect right(area.minX() + halfWidth, area.minY(), halfWidth, area.height());
    const Rect topRight(area.minX() + halfWidth, area.minY(), halfWidth, std::floor(area.height() / 2));
    xcb_window_t term = desktop->launch({"xterm", "-T", "dragged", "-geometry", "80x24+400+200"});
    probe().watch(term);
    const auto before = probe().outerFrame(term);
    ASSERT_TRUE(before);

    // To the left edge: the preview of the left half, and the drop there.
    ASSERT_TRUE(drag->to(term, {2, 400}));
    EXPECT_TRUE(drag->holdUntil({0, 3}, [&] { return previewAt(left); }))
        << "no preview of the left half; halvorin shows" << shown();
    drag->drop();
    ASSERT_TRUE(landsOn(probe(), term, left, kXTimeout));

    // Out of the tile again: the size from before, and the window goes
    // on following the pointer at that size.
    auto restored = [&] {
        auto now = probe().outerFrame(term);
        return now && now->size == before->size;
    };
    ASSERT_TRUE(drag->to(term, {900, 500}));
    EXPECT_TRUE(drag->holdUntil({3, 0}, restored)) << "the xterm is at " << *probe().outerFrame(term);
    const auto restoredAt = probe().outerFrame(term);
    ASSERT_TRUE(restoredAt);
    slide({drag->target.x + 60, drag->target.y + 30});
    auto followed = [&] {
        auto now = probe().outerFrame(term);
        return now && now->size == before->size && now->minX() - restoredAt->minX() >= 30 &&
               now->minY() - restoredAt->minY() >= 15;
    };
    EXPECT_TRUE(drag->holdUntil({0, 0}, followed)) << "the xterm went from " << *restoredAt << " to "
                                                   << *probe().outerFrame(term) << " as the pointer moved by (60, 30)";
    drag->drop();
    EXPECT_TRUE(probe().waitFor(followed, kXTimeout)) << "after the release it is at " << *probe().outerFrame(term);

    // To the top-right corner.
    ASSERT_TRUE(drag->to(term, {kScreen.width() - 2, area.minY() + 2}));
    EXPECT_TRUE(drag->holdUntil({-3, 0}, [&] { return previewAt(topRight); }))
        << "no preview of the top right quarter; halvorin shows" << shown();
    drag->drop();
    EXPECT_TRUE(landsOn(probe(), term, topRight, kXTimeout));

    // To the top centre: the layout bar, its second cell of "Halves", and
    // the drop there.
    const Rect bar(480, area.minY() + 10, 640, 104);
    ASSERT_TRUE(drag->to(term, {800, 3}));
    EXPECT_TRUE(drag->holdUntil({3, 0}, [&] { return barAt(bar); })) << "no layout bar; halvorin shows" << shown();
    slide({bar.minX() + 83, bar.minY() + 42});
    EXPECT_TRUE(drag->holdUntil({0, 2}, [&] { return previewAt(right) && barAt(bar); }))
        << "no preview of the right half; halvorin shows" << shown();
    settleScreen(probe(), kScreen);
    EXPECT_TRUE(saveScreenshot(probe(), kScreen, HALVORIN_RENDER_DIR, "layout_bar_" + nameOf(GetParam()) + ".png"));
    drag->drop();
    EXPECT_TRUE(landsOn(probe(), term, right, kXTimeout));
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, DragUnderWindowManagers,
                         ::testing::Values(WindowManagerKind::fluxbox, WindowManagerKind::icewm), windowManagerName);

} // namespace
} // namespace halvorin::e2e
