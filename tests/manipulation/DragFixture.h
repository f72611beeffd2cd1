// A running drag snapper on a 1440×900 display with one window, driven by
// scripted pointer events; the window follows the pointer as a window
// manager would move it.
#pragma once

#include "manipulation/DragSnapper.h"
#include "support/EngineFixture.h"

#include <memory>
#include <vector>

namespace halvorin::test {

class DragFixture : public EngineFixture {
protected:
    struct Snap {
        AXWindowRef window;
        WindowAction action;
        platform::Screen display;
    };

    void SetUp() override {
        EngineFixture::SetUp();
        screen = addStandardScreen();
        addApp(100, "Editor");
        window = &desktop.addWindow(100, Rect(200, 200, 600, 400), "notes");
        snapper = std::make_unique<DragSnapper>();
        snapper->onSnap = [this](const AXWindowRef& w, WindowAction action, const platform::Screen& display) {
            snaps.push_back({w, action, display});
        };
        snapper->start();
    }
    void TearDown() override {
        snapper.reset();
        EngineFixture::TearDown();
    }

    sim::SimInput& input() { return desktop.input(); }
    double now() { return desktop.mainQueue().now(); }
    // Moves the clock to exactly `t`: split advances could add up to a hair
    // less than a timer's due time.
    void advanceTo(double t) { advance(t - now()); }
    // Accessibility points to AppKit ones on the primary display (height 900).
    static Point appKit(Point ax) { return {ax.x, 900 - ax.y}; }

    // Presses the left button at an Accessibility point.
    void press(Point ax) {
        m_pointer = ax;
        input().postMouse(platform::EventType::leftMouseDown, appKit(ax));
    }
    // The same, the press's handlers running once the pointer has gone on
    // to `pointerNow` (an Accessibility point).
    void pressHandledLate(Point ax, Point pointerNow) {
        m_pointer = ax;
        input().setMouseLocation(appKit(pointerNow));
        platform::InputEvent event;
        event.type = platform::EventType::leftMouseDown;
        event.timestamp = now();
        event.location = appKit(ax);
        input().post(event);
    }
    // Drags the pointer by (dx, dy); the window under it moves as much,
    // unless the desktop has let go of it.
    void dragBy(double dx, double dy) {
        m_pointer = {m_pointer.x + dx, m_pointer.y + dy};
        if (window->desktopDrag) {
            desktop.followDesktopDrag(*window, m_pointer);
        } else if (desktopMoves) {
            window->frame.origin.x += dx;
            window->frame.origin.y += dy;
        }
        input().postMouse(platform::EventType::leftMouseDragged, appKit(m_pointer));
    }
    // Drags the pointer to an AppKit point, the window with it.
    void dragToAppKit(Point p) {
        Point ax{p.x, 900 - p.y};
        dragBy(ax.x - m_pointer.x, ax.y - m_pointer.y);
    }
    // Grabs the window's title bar and drags it until it counts as moving.
    void grabAndMove() {
        press({window->frame.minX() + 100, window->frame.minY() + 10});
        dragBy(5, 5);
    }
    void release() {
        window->desktopDrag.reset();
        input().postMouse(platform::EventType::leftMouseUp, input().mouseLocation());
    }

    platform::Panel& zonePanel() { return snapper->overlay().zone(); }
    platform::Panel& ghostPanel() { return snapper->overlay().ghost(); }
    bool sameWindow(const AXWindowRef& w) const { return w && w->element() == window->element(); }

    platform::Screen screen;
    sim::Window* window = nullptr;
    std::unique_ptr<DragSnapper> snapper;
    std::vector<Snap> snaps;
    // Whether the desktop moves the window with a drag that it does not
    // model as its own move (desktopDrag).
    bool desktopMoves = true;

private:
    Point m_pointer;
};

} // namespace halvorin::test
