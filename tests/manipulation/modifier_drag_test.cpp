// Control+Command drag on the simulated desktop: which presses it takes, the
// move and the corner resize from a table of grab points, the raise, and the
// tap's lifecycle.
#include "manipulation/DragSnapper.h"
#include "manipulation/ModifierDrag.h"
#include "support/EngineFixture.h"

#include <memory>
#include <sstream>
#include <vector>

namespace halvorin {
namespace {

using platform::EventType;
namespace flag = platform::modifierFlag;

// The combination is matched exactly as far as Shift and Option go: adding either makes a press
// pass through, while Caps Lock on top of it changes nothing.
constexpr std::uint64_t kControlCommand = flag::kControl | flag::kCommand;
// Spans x 300 to 900 and y 200 to 600, so the tables below can be checked by hand against those
// edges.
const Rect kStart(300, 200, 600, 400); // Accessibility coordinates

class ModifierDragTest : public test::EngineFixture {
protected:
    // Leaves "notes" behind "shell" and its application in the background, so that a raise is
    // visible as a change. The two frames do not overlap, so a point inside kStart still finds
    // "notes".
    void SetUp() override {
        EngineFixture::SetUp();
        addStandardScreen();
        addApp(100, "Editor");
        addApp(200, "Terminal");
        window = &desktop.addWindow(100, kStart, "notes");
        other = &desktop.addWindow(200, Rect(950, 25, 450, 150), "shell");
        desktop.raise(*other);
        desktop.workspace().setFrontmost(200);
        drag = std::make_unique<ModifierDrag>();
        drag->start();
        // Records what gets past the tap. The right-button events are added to the snapper's mask
        // so that a resize leaking through would be seen as well as a move.
        desktop.input().addGlobalMonitor(DragSnapper::kEventMask | platform::maskOf(EventType::rightMouseDown) |
                                             platform::maskOf(EventType::rightMouseUp) |
                                             platform::maskOf(EventType::rightMouseDragged),
                                         [this](const platform::InputEvent& e) { windowsSaw.push_back(e.type); });
        desktop.input().setModifierFlags(kControlCommand);
    }
    // The drag goes first, while the simulated desktop it was started on still stands.
    void TearDown() override {
        drag.reset();
        EngineFixture::TearDown();
    }
    // Accessibility points to AppKit ones on the 900-point-high display.
    static Point appKit(Point ax) { return {ax.x, 900 - ax.y}; }
    // Returns true when the tap took the event and kept it from the application. Points are
    // flipped on the way: Accessibility (600, 400) is posted as AppKit (600, 500).
    bool post(EventType type, Point ax) { return desktop.input().postMouse(type, appKit(ax)); }
    // Undoes the last case's move and raise, so each row starts with the same frame and with
    // "notes" behind the other window again.
    void placeWindow() {
        window->frame = kStart;
        desktop.raise(*other);
    }

    sim::Window* window = nullptr;
    sim::Window* other = nullptr;
    std::unique_ptr<ModifierDrag> drag;
    std::vector<EventType> windowsSaw;
};

TEST_F(ModifierDragTest, TheLeftButtonMovesTheWindowKeepingItsOffsetFromThePointer) {
    struct Case {
        const char* name;
        Point grab;   // inside kStart
        Point travel; // of the pointer; fractions are kept
    };
    // The frame moves by exactly the pointer's travel wherever it is grabbed: a travel of (-40.5,
    // 12.25) takes the origin from (300, 200) to (259.5, 212.25), unrounded.
    const Case cases[] = {
        {"centre", {600, 400}, {100, 50}},
        {"near the top-left corner", {301, 201}, {-40.5, 12.25}},
        {"near the bottom-right corner", {899, 599}, {0.5, -180}},
        {"off every edge", {700, 250}, {-300, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        placeWindow();
        windowsSaw.clear();
        EXPECT_TRUE(post(EventType::leftMouseDown, c.grab));
        ASSERT_TRUE(drag->window());
        EXPECT_EQ(drag->window()->element(), window->element());
        EXPECT_FALSE(drag->resizing());
        // Two steps: each is measured from the press, not from the last step.
        EXPECT_TRUE(post(EventType::leftMouseDragged, {c.grab.x + c.travel.x / 2, c.grab.y + c.travel.y / 2}));
        // Adding the travel since the press to the already moved frame would fail here: in the
        // first row x would reach 300 + 50 + 100 = 450 instead of 400.
        EXPECT_TRUE(post(EventType::leftMouseDragged, {c.grab.x + c.travel.x, c.grab.y + c.travel.y}));
        EXPECT_EQ(window->frame, Rect(kStart.minX() + c.travel.x, kStart.minY() + c.travel.y, 600, 400));
        EXPECT_TRUE(post(EventType::leftMouseUp, {c.grab.x + c.travel.x, c.grab.y + c.travel.y}));
        EXPECT_EQ(drag->window(), nullptr);
        EXPECT_TRUE(windowsSaw.empty()) << "the application saw none of the gesture";
    }
}

TEST_F(ModifierDragTest, TheRightButtonResizesFromTheNearestCornerTheOppositeOneStaying) {
    // kStart spans x 300…900 (centre 600) and y 200…600 (centre 400).
    struct Case {
        const char* name;
        Point grab;
        Point travel;
        Rect frame;
    };
    // The quarter of the window holding the grab decides which two edges move. In the upper left
    // row the left edge goes from 300 to 350 and the top from 200 to 220.5, while the right edge
    // stays at 900 and the bottom at 600. Under the minimum of 200 by 120 the moving edges stop
    // short: from the top left, x ends at 900 - 200 = 700 and y at 600 - 120 = 480.
    const Case cases[] = {
        {"lower right quarter", {800, 500}, {50.5, 20}, Rect(300, 200, 650.5, 420)},
        {"upper left quarter", {400, 300}, {50, 20.5}, Rect(350, 220.5, 550, 379.5)},
        {"upper right quarter", {800, 300}, {-100, -100}, Rect(300, 100, 500, 500)},
        {"lower left quarter", {400, 500}, {-100, -100}, Rect(200, 200, 700, 300)},
        {"exactly the centre counts right of and below it", {600, 400}, {10, 10}, Rect(300, 200, 610, 410)},
        {"the minimum from the bottom right", {800, 500}, {-1000, -1000}, Rect(300, 200, 200, 120)},
        {"the minimum from the top left", {400, 300}, {1000, 1000}, Rect(700, 480, 200, 120)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        placeWindow();
        EXPECT_TRUE(post(EventType::rightMouseDown, c.grab));
        EXPECT_TRUE(drag->resizing());
        EXPECT_TRUE(post(EventType::rightMouseDragged, {c.grab.x + c.travel.x, c.grab.y + c.travel.y}));
        EXPECT_EQ(window->frame, c.frame);
        // The static calculation must agree with the live gesture. The corner flags are read
        // before the release, while the gesture they describe is still on.
        EXPECT_EQ(ModifierDrag::resizedFrame(kStart, c.travel, drag->fromLeft(), drag->fromTop()), c.frame);
        EXPECT_TRUE(post(EventType::rightMouseUp, {c.grab.x + c.travel.x, c.grab.y + c.travel.y}));
    }
    // The list is not cleared between rows, so this covers the events of the whole table.
    EXPECT_TRUE(windowsSaw.empty());
}

TEST_F(ModifierDragTest, ThePressRaisesTheWindowAndBringsItsApplicationForward) {
    // Without this the check after the press could pass with nothing having been raised.
    EXPECT_NE(desktop.stackingOrder().front(), window);
    // The press alone does the raising: no drag event is posted in this test.
    EXPECT_TRUE(post(EventType::leftMouseDown, {850, 550}));
    EXPECT_EQ(desktop.stackingOrder().front(), window);
    EXPECT_EQ(desktop.workspace().frontmostPid(), 100);
    EXPECT_EQ(desktop.application(100)->mainWindow, window->element());
    EXPECT_TRUE(post(EventType::leftMouseUp, {850, 550}));
}

TEST_F(ModifierDragTest, OtherPressesPassThroughUntouched) {
    // Covers the whole display, so (1200, 800), which lies outside both application windows, hits
    // the desktop and not an empty spot.
    auto desktopWindow = &desktop.addWindow(300, Rect(0, 0, 1440, 900), "desktop", sim::Window::Type::desktop);
    (void)desktopWindow;
    struct Case {
        const char* name;
        std::uint64_t flags;
        Point at;
        bool unreadable = false;
    };
    const Case cases[] = {
        {"no modifiers", 0, {600, 400}},
        {"Control+Command+Shift", kControlCommand | flag::kShift, {600, 400}},
        {"Control+Option+Command", kControlCommand | flag::kOption, {600, 400}},
        {"over the desktop", kControlCommand, {1200, 800}},
        {"over a window whose frame cannot be read", kControlCommand, {600, 400}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        windowsSaw.clear();
        window->overrides.clear();
        // Only the size fails to read. The overrides are cleared at the top of the loop so the
        // failure cannot reach another row.
        if (c.unreadable) window->overrides["AXSize"].readError = platform::AXError::cannotComplete;
        desktop.input().setModifierFlags(c.flags);
        EXPECT_FALSE(post(EventType::leftMouseDown, c.at));
        EXPECT_FALSE(post(EventType::leftMouseDragged, {c.at.x + 20, c.at.y + 20}));
        EXPECT_FALSE(post(EventType::leftMouseUp, {c.at.x + 20, c.at.y + 20}));
        // A press that is not taken starts no gesture, so its drag and release must reach the
        // application too, in order and once each.
        EXPECT_EQ(windowsSaw, (std::vector<EventType>{EventType::leftMouseDown, EventType::leftMouseDragged,
                                                      EventType::leftMouseUp}));
        // Reads the simulated window directly, not through Accessibility, so it also holds for the
        // row whose size cannot be read.
        EXPECT_EQ(window->frame, kStart);
    }
    window->overrides.clear();
    desktop.input().setModifierFlags(kControlCommand | flag::kCapsLock);
    EXPECT_TRUE(post(EventType::leftMouseDown, {600, 400})) << "with Caps Lock on it works";
    EXPECT_TRUE(post(EventType::leftMouseUp, {600, 400}));
}

TEST_F(ModifierDragTest, TheGestureOutlastsTheKeysAndEndsAtARelease) {
    EXPECT_TRUE(post(EventType::leftMouseDown, {600, 400}));
    // The keys count at the press only. Letting go of them midway must not leave the application
    // with a drag or release whose press it never saw.
    desktop.input().setModifierFlags(0);
    EXPECT_TRUE(post(EventType::leftMouseDragged, {610, 410}));
    EXPECT_EQ(window->frame.origin, (Point{310, 210}));
    EXPECT_TRUE(post(EventType::leftMouseUp, {610, 410}));
    EXPECT_FALSE(post(EventType::leftMouseDragged, {650, 450})) << "over";
    EXPECT_EQ(window->frame.origin, (Point{310, 210}));

    // Starting twice keeps one tap; stopping mid-gesture drops the window
    // and the release goes to the application.
    drag->start();
    EXPECT_TRUE(drag->isRunning());
    desktop.input().setModifierFlags(kControlCommand);
    // The window now starts at (310, 210), and this point is still inside it.
    EXPECT_TRUE(post(EventType::leftMouseDown, {600, 400}));
    drag->stop();
    EXPECT_FALSE(drag->isRunning());
    EXPECT_EQ(drag->window(), nullptr);
    windowsSaw.clear();
    EXPECT_FALSE(post(EventType::leftMouseUp, {600, 400}));
    EXPECT_EQ(windowsSaw, std::vector<EventType>{EventType::leftMouseUp});
    // A single stop after two starts leaves no tap behind, which shows that the second start did
    // not add one.
    EXPECT_FALSE(desktop.pointerTap().hasTap());

    // Refused while another program holds the combination; the next start
    // tries again.
    desktop.pointerTap().refuseTaps(true);
    drag->start();
    EXPECT_FALSE(drag->isRunning());
    desktop.pointerTap().refuseTaps(false);
    drag->start();
    EXPECT_TRUE(drag->isRunning());
}

TEST_F(ModifierDragTest, AModifierMoveToTheScreenEdgeIsNoDragToSnap) {
    // Started after the modifier drag and listening for mouse events of its own. It finds no zone
    // because the gesture is swallowed before it gets there.
    DragSnapper snapper;
    snapper.start();
    EXPECT_TRUE(post(EventType::leftMouseDown, {600, 300}));
    // Two points from the left edge, where an ordinary window drag would find a zone. The travel
    // is (-598, 150), which gives the origin (300 - 598, 200 + 150) = (-298, 350).
    EXPECT_TRUE(post(EventType::leftMouseDragged, {2, 450}));
    EXPECT_TRUE(post(EventType::leftMouseUp, {2, 450}));
    // Gives a snap that was wrongly scheduled the time to run before the frame is checked.
    advance(1);
    EXPECT_EQ(snapper.zone(), std::nullopt);
    EXPECT_EQ(window->frame, Rect(-298, 350, 600, 400)) << "where the pointer put it, not snapped";
}

} // namespace
} // namespace halvorin
