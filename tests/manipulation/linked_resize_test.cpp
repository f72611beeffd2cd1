// Linked resize on the simulated desktop: which windows take part, how the
// neighbours follow an edge the window manager drags and let go at the
// release, and a window pulled out of its tile (which gets its earlier size
// back as it moves) counting as moved, not resized.
#include "manipulation/LinkedResize.h"
#include "support/EngineFixture.h"

#include <functional>
#include <memory>

namespace halvorin {
namespace {

using platform::EventType;

class LinkedResizeTest : public test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        addStandardScreen();
        addApp(100, "Editor");
        addApp(200, "Terminal");
        addApp(300, "Viewer");
        desktop.workspace().setOwnPid(1); // none of the applications above
        linked = std::make_unique<LinkedResize>();
        linked->start();
    }
    void TearDown() override {
        linked.reset();
        EngineFixture::TearDown();
    }
    static Point appKit(Point ax) { return {ax.x, 900 - ax.y}; }
    void press(Point ax) { desktop.input().postMouse(EventType::leftMouseDown, appKit(ax)); }
    // The window manager has given `resized` the frame `to`; the pointer is at `ax`.
    void dragTo(Point ax, sim::Window* resized = nullptr, Rect to = {}) {
        if (resized) resized->frame = to;
        desktop.input().postMouse(EventType::leftMouseDragged, appKit(ax));
    }
    void release(Point ax) { desktop.input().postMouse(EventType::leftMouseUp, appKit(ax)); }

    std::unique_ptr<LinkedResize> linked;
};

TEST_F(LinkedResizeTest, TheNeighboursEdgeFollowsTheSharedEdgeUntilTheRelease) {
    auto& left = desktop.addWindow(100, Rect(0, 25, 720, 875));
    auto& right = desktop.addWindow(200, Rect(720, 25, 720, 875));
    auto& far = desktop.addWindow(300, Rect(100, 100, 300, 300)); // away from the seam
    press({720, 400});
    EXPECT_EQ(linked->candidates().size(), 2u);
    EXPECT_FALSE(linked->active());

    dragTo({800.5, 400}, &left, Rect(0, 25, 800.5, 875));
    ASSERT_TRUE(linked->active());
    EXPECT_EQ(linked->active()->window->element(), left.element());
    ASSERT_EQ(linked->neighbors().size(), 1u);
    EXPECT_EQ(linked->neighbors()[0].edges, LinkedEdges::right);
    // The touching edge follows (made integral, growing outwards); the far one stays.
    EXPECT_EQ(right.frame, Rect(800, 25, 640, 875));
    dragTo({650, 400}, &left, Rect(0, 25, 650, 875));
    EXPECT_EQ(right.frame, Rect(650, 25, 790, 875)) << "from the start frames, back past the start";
    left.frame = Rect(0, 25, 700, 875);
    release({700, 400});
    EXPECT_EQ(right.frame, Rect(700, 25, 740, 875)) << "a last follow at the release";
    EXPECT_FALSE(linked->active());

    // Released: the next change of the window's size moves nobody.
    dragTo({500, 400}, &left, Rect(0, 25, 500, 875));
    EXPECT_EQ(right.frame, Rect(700, 25, 740, 875));
    EXPECT_EQ(far.frame, Rect(100, 100, 300, 300));

    // Dragging the seam from the other window's side works the same way.
    left.frame = Rect(0, 25, 700, 875);
    press({700, 400});
    dragTo({760, 400}, &right, Rect(760, 25, 680, 875));
    EXPECT_EQ(left.frame, Rect(0, 25, 760, 875));
    release({760, 400});
}

TEST_F(LinkedResizeTest, WindowsShareAnEdgeWithinTheGapAndSixPoints) {
    struct Case {
        const char* name;
        double gap;
        double apart; // between the two windows
        bool follows;
    };
    const Case cases[] = {
        {"gap 16, 16 apart", 16, 16, true},
        {"gap 0, 18 apart", 0, 18, false},
        {"gap 0, touching", 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set(Prefs::key::kGap, c.gap);
        auto& left = desktop.addWindow(100, Rect(0, 25, 700, 875));
        auto& right = desktop.addWindow(200, Rect(700 + c.apart, 25, 740 - c.apart, 875));
        const Rect rightStart = right.frame;
        press({700 + c.apart / 2, 400});
        EXPECT_EQ(linked->candidates().size(), 2u) << "both within 10 of the pointer";
        dragTo({740, 400}, &left, Rect(0, 25, 740, 875));
        EXPECT_EQ(right.frame != rightStart, c.follows);
        if (c.follows) {
            EXPECT_EQ(right.frame.minX(), 740 + c.apart);
        }
        EXPECT_EQ(right.frame.maxX(), 1440) << "the far edge stays";
        release({740, 400});
        desktop.destroyWindow(left);
        desktop.destroyWindow(right);
    }
}

TEST_F(LinkedResizeTest, NothingFollowsWhenFewerThanTwoStandardWindowsOfOthersAreAtTheEdge) {
    struct Case {
        const char* name;
        std::function<void(sim::Window& right)> stage;
    };
    const Case cases[] = {
        {"a dialog beside it", [](sim::Window& w) { w.subrole = "AXDialog"; }},
        {"a window of this program beside it", [this](sim::Window& w) { desktop.workspace().setOwnPid(w.pid); }},
        {"a window 50 points wide beside it", [](sim::Window& w) { w.frame = Rect(720, 25, 50, 875); }},
        {"a window too far away", [](sim::Window& w) { w.frame = Rect(731, 25, 709, 875); }},
        {"a window on another layer", [](sim::Window& w) { w.layer = platform::layer::kFloating; }},
    };
    const std::int32_t ownPid = desktop.workspace().ownPid();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& left = desktop.addWindow(100, Rect(0, 25, 720, 875));
        auto& right = desktop.addWindow(200, Rect(720, 25, 720, 875));
        c.stage(right);
        const Rect rightStart = right.frame;
        press({720, 400});
        EXPECT_TRUE(linked->candidates().empty());
        dragTo({800, 400}, &left, Rect(0, 25, 800, 875));
        EXPECT_EQ(right.frame, rightStart);
        EXPECT_FALSE(linked->active());
        release({800, 400});
        desktop.workspace().setOwnPid(ownPid);
        desktop.destroyWindow(left);
        desktop.destroyWindow(right);
    }
}

TEST_F(LinkedResizeTest, AWindowMovedByItsTitleBarCarriesNoNeighbourAlong) {
    // Tiled above one another; the title bar is the lower window's top 20
    // points, so a press there is within 10 of the shared edge.
    auto& top = desktop.addWindow(100, Rect(0, 25, 1440, 450));
    auto& bottom = desktop.addWindow(200, Rect(0, 475, 1440, 425));
    press({600, 480});
    EXPECT_EQ(linked->candidates().size(), 2u);

    // A plain move first: the size never changes, nothing starts.
    dragTo({650, 500}, &bottom, Rect(50, 495, 1440, 425));
    EXPECT_FALSE(linked->active());
    // Pulled out of its tile it gets its earlier size back as it moves: its
    // size changes, but so does the bottom edge a resize from the top keeps.
    dragTo({660, 510}, &bottom, Rect(300, 505, 800, 600));
    dragTo({700, 560}, &bottom, Rect(340, 555, 800, 600));
    EXPECT_FALSE(linked->active());
    EXPECT_EQ(top.frame, Rect(0, 25, 1440, 450)) << "the neighbour stays";
    release({700, 560});

    // A real resize from that edge: the bottom edge stays, the top one moves.
    bottom.frame = Rect(0, 475, 1440, 425);
    press({600, 475});
    dragTo({600, 400}, &bottom, Rect(0, 400, 1440, 500));
    ASSERT_TRUE(linked->active());
    EXPECT_EQ(top.frame, Rect(0, 25, 1440, 375));
    // Should the window manager start moving it after all, following stops
    // there and the neighbour keeps its last frame.
    dragTo({600, 300}, &bottom, Rect(0, 300, 1440, 500));
    EXPECT_FALSE(linked->active());
    EXPECT_EQ(top.frame, Rect(0, 25, 1440, 375));
    release({600, 300});
}

TEST_F(LinkedResizeTest, ThePointerCountsAsOnAnEdgeWithinTenPoints) {
    const Rect r(100, 100, 200, 100);
    struct Case {
        Point p;
        bool on;
    };
    const Case cases[] = {
        {{310, 150}, true},  {{310.5, 150}, false}, {{90, 150}, true},     {{200, 90}, true},
        {{200, 210}, true},  {{200, 150}, false},   {{310, 210}, true},    {{310, 210.5}, false},
        {{89.5, 90}, false}, {{110, 150}, true},    {{200, 189.5}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(LinkedResize::isOnEdge(c.p, r), c.on) << c.p.x << ", " << c.p.y;
}

TEST_F(LinkedResizeTest, StoppedItHoldsNoMonitorAndMovesNobody) {
    EXPECT_TRUE(linked->isRunning());
    EXPECT_EQ(desktop.input().monitorCount(), 1u);
    linked->start();
    EXPECT_EQ(desktop.input().monitorCount(), 1u) << "a second start keeps the first monitor";
    auto& left = desktop.addWindow(100, Rect(0, 25, 720, 875));
    auto& right = desktop.addWindow(200, Rect(720, 25, 720, 875));
    press({720, 400});
    linked->stop();
    EXPECT_FALSE(linked->isRunning());
    EXPECT_EQ(desktop.input().monitorCount(), 0u);
    EXPECT_TRUE(linked->candidates().empty());
    dragTo({800, 400}, &left, Rect(0, 25, 800, 875));
    EXPECT_EQ(right.frame, Rect(720, 25, 720, 875));
}

} // namespace
} // namespace halvorin
