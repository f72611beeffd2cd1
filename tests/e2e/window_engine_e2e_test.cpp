// The window engine on a real X server: real window managers placing real
// clients where the engine computes, read back from the server.
#include "core/Geometry.h"
#include "e2e/support/DesktopFixture.h"
#include "engine/Display.h"
#include "engine/WindowManager.h"
#include "support/QtTestApp.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <unistd.h>

namespace halvorin::e2e {
namespace {

// xclock takes any size, so it lands exactly where it is asked.
const std::vector<std::string> kClock = {"xclock", "-geometry", "200x200+300+200"};

class EngineOnX : public WithEachWindowManager {};

TEST_P(EngineOnX, FocusedIsTheActiveXtermAndAtFindsTheWindowUnderAPoint) {
    xcb_window_t clock = desktop->launch(kClock);
    xcb_window_t term = desktop->launch({"xterm", "-geometry", "80x24+700+300"});
    probe().activate(term);
    ASSERT_TRUE(probe().waitFor([&] { return probe().activeWindow() == term; }, kXTimeout));

    AXWindowRef focused = AXWindow::focused();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->windowNumber(), term);
    EXPECT_EQ(focused->pid(), desktop->pidOf(term));
    EXPECT_EQ(focused->subrole(), std::string("AXStandardWindow"));

    // The clock lies under the xterm's left part only where they do not
    // overlap: its own centre is clear of the xterm.
    auto clockFrame = probe().outerFrame(clock);
    ASSERT_TRUE(clockFrame);
    AXWindowRef hit = AXWindow::at(Point{clockFrame->midX(), clockFrame->midY()});
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->windowNumber(), clock);
    EXPECT_EQ(hit->pid(), desktop->pidOf(clock));
    // Off every window: nothing.
    EXPECT_EQ(AXWindow::at(Point{1590, 990}), nullptr);
}

// A top-level window of the test process on its own connection to the
// server; with `takesFocus` false it asks never to be given the focus, as a
// plain xclock does (ICCCM WM_HINTS input false, no WM_TAKE_FOCUS).
void mapClient(xcb_connection_t* c, xcb_window_t window, xcb_window_t root, int x, bool takesFocus, XProbe& probe) {
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, root, static_cast<std::int16_t>(x), 100, 300, 200, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    const auto pid = static_cast<std::uint32_t>(::getpid());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, probe.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    const std::uint32_t hints[9] = {1, takesFocus ? 1u : 0u, 0, 0, 0, 0, 0, 0, 0};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, hints);
    xcb_map_window(c, window);
    xcb_flush(c);
}

// The focused window closes and only a window that takes no focus is left:
// openbox keeps the closed window's number as the active window, and the
// server hands that number to the next program that connects, here for a
// part inside its window. Commands then act on nothing, never on a window
// that did not have the focus.
TEST_P(EngineOnX, AClosedActiveWindowsNumberNamesNoFocusedWindow) {
    auto listed = [&](xcb_window_t w) {
        auto list = probe().clientList();
        return std::find(list.begin(), list.end(), w) != list.end();
    };
    xcb_connection_t* first = xcb_connect(desktop->display().c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(first));
    const xcb_window_t closed = xcb_generate_id(first);
    mapClient(first, closed, probe().root(), 500, true, probe());
    ASSERT_TRUE(probe().waitFor([&] { return listed(closed); }, kXTimeout));
    probe().activate(closed);
    ASSERT_TRUE(probe().waitFor([&] { return probe().activeWindow() == closed; }, kXTimeout));
    xcb_disconnect(first);
    ASSERT_TRUE(probe().waitFor([&] { return !listed(closed); }, kXTimeout));

    xcb_connection_t* second = xcb_connect(desktop->display().c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(second));
    const xcb_window_t part = xcb_generate_id(second);
    const xcb_window_t passive = xcb_generate_id(second);
    ASSERT_EQ(part, closed) << "the server gave the next program other numbers";
    mapClient(second, passive, probe().root(), 100, false, probe());
    xcb_create_window(second, XCB_COPY_FROM_PARENT, part, passive, 10, 10, 50, 50, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_map_window(second, part);
    xcb_flush(second);
    ASSERT_TRUE(probe().waitFor([&] { return listed(passive); }, kXTimeout));
    desktop->platform().sync();

    EXPECT_NE(probe().activeWindow(), std::optional<xcb_window_t>(passive));
    EXPECT_EQ(AXWindow::focused(), nullptr);
    xcb_disconnect(second);
}

// A window manager may not list a lone client in its stacking order yet
// (xfwm4 writes it on its first restack): the window still counts.
TEST_P(EngineOnX, ALoneWindowIsFoundUnderThePointerAndListed) {
    xcb_window_t clock = desktop->launch(kClock);
    auto frame = probe().outerFrame(clock);
    ASSERT_TRUE(frame);

    AXWindowRef hit = AXWindow::at(Point{frame->midX(), frame->midY()});
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->windowNumber(), clock);
    auto visible = AXWindow::allVisible();
    ASSERT_EQ(visible.size(), 1u);
    EXPECT_EQ(visible.front()->windowNumber(), clock);
}

TEST_P(EngineOnX, PerformPutsAClockExactlyAtTheComputedFrame) {
    xcb_window_t clock = desktop->launch(kClock);
    struct Case {
        WindowAction action;
        double gap;
    };
    const Case cases[] = {{WindowAction::leftHalf, 0}, {WindowAction::topRight, 0}, {WindowAction::maximize, 0},
                          {WindowAction::center, 0},   {WindowAction::leftHalf, 8}, {WindowAction::topRight, 8},
                          {WindowAction::maximize, 8}, {WindowAction::center, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.action << " with gap " << c.gap);
        // A fresh manager per row, so that no row counts as a repeat of another.
        resetSharedInstances();
        platform::defaults().set(Prefs::key::kGap, c.gap);
        auto before = probe().outerFrame(clock);
        ASSERT_TRUE(before);
        auto expected = Geometry::rect(c.action, kScreen, *before, c.gap);
        ASSERT_TRUE(expected);

        auto target = WindowManager::shared().perform(c.action, windowFor(clock));
        ASSERT_TRUE(target);
        EXPECT_EQ(*target, *expected);
        // A loaded window manager may answer after the write has stopped
        // waiting for it: the frame counts once the server shows it, and the
        // program then reads the same frame.
        EXPECT_TRUE(frameBecomes(clock, *expected));
        std::optional<Rect> read;
        EXPECT_TRUE(test::waitUntil([&] { return (read = windowFor(clock)->readFrame()) == *expected; },
                                    static_cast<int>(std::chrono::milliseconds(kXTimeout).count())))
            << "the program reads " << (read ? *read : Rect{});
    }
}

TEST_P(EngineOnX, WindowsThatRefuseTheirTileEndWhereTheLandingCorrectionPutsThem) {
    // A large font gives resize increments far beyond the engine's 12-point
    // tolerance (openbox applies them; xfwm4 gives programs the exact size).
    xcb_window_t term = desktop->launch({"xterm", "-fa", "DejaVu Sans Mono", "-fs", "28", "-geometry", "20x5+50+50"});
    // A window whose minimum width exceeds half the screen.
    xcb_window_t wide = probe().createWindow(Rect(100, 100, 900, 300), static_cast<std::uint32_t>(::getpid()),
                                             Size{900, 300});
    ASSERT_TRUE(probe().waitFor([&] { return probe().wmState(wide) == 1u && probe().viewable(wide); }, kXTimeout));
    struct Case {
        xcb_window_t window;
        WindowAction action;
    };
    for (const Case& c : {Case{term, WindowAction::leftHalf}, Case{term, WindowAction::bottomRight},
                          Case{wide, WindowAction::rightHalf}}) {
        SCOPED_TRACE(::testing::Message() << c.action << " of window " << c.window);
        resetSharedInstances();
        auto target = WindowManager::shared().perform(c.action, windowFor(c.window));
        ASSERT_TRUE(target);
        // The landing is judged once the frame has settled.
        ASSERT_TRUE(probe().waitFor([] { return WindowManager::shared().movesInFlight() == 0; }, kXTimeout));
        const auto& snapped = WindowManager::shared().snappedFrames();
        auto recorded = snapped.find(c.window);
        ASSERT_NE(recorded, snapped.end());
        auto real = probe().outerFrame(c.window);
        ASSERT_TRUE(real);
        // Only the position is corrected, and the fitted frame is grown to
        // whole pixels, so its size may exceed the window's by one.
        EXPECT_EQ(real->origin, recorded->second.origin);
        EXPECT_TRUE(Geometry::approxEqual(*real, recorded->second, 1)) << *real << " vs " << recorded->second;
        EXPECT_EQ(real->intersection(kScreen), *real);
        // Where the window kept a size more than 12 points off the tile, it
        // was centred on the tile (within the screen).
        if (std::abs(real->width() - target->width()) > 12) {
            const double centre = std::clamp(target->midX(), real->width() / 2, kScreen.width() - real->width() / 2);
            EXPECT_LE(std::abs(centre - real->midX()), 1) << *real;
        }
        if (std::abs(real->height() - target->height()) > 12) {
            const double centre = std::clamp(target->midY(), real->height() / 2, kScreen.height() - real->height() / 2);
            EXPECT_LE(std::abs(centre - real->midY()), 1) << *real;
        }
    }
}

TEST_P(EngineOnX, AllVisibleIsFrontToBackWithoutMinimisedWindowsAndDocks) {
    xcb_window_t first = desktop->launch(kClock);
    xcb_window_t second = desktop->launch({"xclock", "-geometry", "150x150+700+200"});
    xcb_window_t term = desktop->launch({"xterm", "-geometry", "40x10+300+500"});
    xcb_window_t hidden = desktop->launch({"xclock", "-geometry", "120x120+1000+600"});
    // A dock of the xterm's own process: only its kind keeps it out.
    xcb_window_t dock = probe().createDock(Rect(0, 960, 1600, 40), {0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0, 1599},
                                           static_cast<std::uint32_t>(desktop->pidOf(term)));
    probe().iconify(hidden);
    ASSERT_TRUE(probe().waitFor(
        [&] {
            auto list = probe().clientList();
            return probe().wmState(hidden) == 3u && std::find(list.begin(), list.end(), dock) != list.end();
        },
        kXTimeout));
    // The xterm goes to the front (the clocks take no focus).
    probe().activate(term);
    ASSERT_TRUE(probe().waitFor(
        [&] {
            auto order = probe().stackingFrontToBack();
            auto at = [&](xcb_window_t w) { return std::find(order.begin(), order.end(), w) - order.begin(); };
            return at(term) < at(first) && at(term) < at(second);
        },
        kXTimeout));

    std::vector<std::uint32_t> expected;
    for (xcb_window_t w : probe().stackingFrontToBack())
        if (w == first || w == second || w == term) expected.push_back(w);
    ASSERT_EQ(expected.size(), 3u);
    EXPECT_EQ(expected.front(), term);

    std::vector<std::uint32_t> listed;
    for (const auto& window : AXWindow::allVisible()) listed.push_back(window->windowNumber().value_or(0));
    EXPECT_EQ(listed, expected);
}

TEST_P(EngineOnX, ADockStrutShrinksTheVisibleFrame) {
    xcb_window_t clock = desktop->launch(kClock);
    auto changes = std::make_shared<int>(0);
    desktop->platform().defaultCenter().addObserver(platform::notification::kDidChangeScreenParameters,
                                                    [changes](const platform::UserInfo&) { ++*changes; });

    xcb_window_t dock = probe().createDock(Rect(0, 0, 1600, 30), {0, 0, 30, 0, 0, 0, 0, 0, 0, 1599, 0, 0}, 0);
    ASSERT_TRUE(probe().waitFor(
        [&] {
            auto list = probe().clientList();
            return std::find(list.begin(), list.end(), dock) != list.end();
        },
        kXTimeout));
    desktop->platform().sync();
    auto screens = platform::screens().screens();
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_EQ(screens[0].frame, Rect(0, 0, 1600, 1000));
    // AppKit coordinates: the top 30 pixels are gone, the bottom stays at 0.
    EXPECT_EQ(screens[0].visibleFrame, Rect(0, 0, 1600, 970));
    // The change was announced once the main queue ran.
    QCoreApplication::processEvents();
    EXPECT_EQ(*changes, 1);

    // A maximised window now fills what the dock leaves.
    ASSERT_TRUE(WindowManager::shared().perform(WindowAction::maximize, windowFor(clock)));
    EXPECT_TRUE(frameBecomes(clock, Rect(0, 30, 1600, 970)));

    // The dock goes, and so does its reserved space.
    probe().destroy(dock);
    ASSERT_TRUE(probe().waitFor(
        [&] {
            auto list = probe().clientList();
            return std::find(list.begin(), list.end(), dock) == list.end();
        },
        kXTimeout));
    desktop->platform().sync();
    EXPECT_EQ(platform::screens().screens().at(0).visibleFrame, Rect(0, 0, 1600, 1000));
    QCoreApplication::processEvents();
    EXPECT_EQ(*changes, 2);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, EngineOnX,
                         ::testing::Values(WindowManagerKind::openbox, WindowManagerKind::xfwm4), windowManagerName);

} // namespace
} // namespace halvorin::e2e
