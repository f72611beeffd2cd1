// A window dragged by its title bar the way a hand does, through XTest on
// the probe's connection: the left button pressed in the middle of the title
// bar, the pointer moved along it until the window manager starts moving
// the window, then in steps of a few pixels, each once the window is back
// under the pointer. The button is let go when the drag is dropped.
#pragma once

#include "e2e/support/XProbe.h"

#include <gtest/gtest.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>

namespace halvorin::e2e {

class TitleBarDrag {
public:
    // The longest pointer step: less than half a title bar, so a window
    // manager one step behind still has the window under the pointer.
    static constexpr double kStep = 6;

    TitleBarDrag(XProbe& probe, std::chrono::milliseconds timeout) : m_probe(probe), m_timeout(timeout) {}
    ~TitleBarDrag() {
        if (m_held) button(false);
    }
    TitleBarDrag(const TitleBarDrag&) = delete;
    TitleBarDrag& operator=(const TitleBarDrag&) = delete;

    void moveTo(double x, double y) {
        xcb_test_fake_input(m_probe.connection(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_probe.root(),
                            static_cast<std::int16_t>(std::lround(x)), static_cast<std::int16_t>(std::lround(y)), 0);
        m_probe.sync();
    }
    void button(bool press) {
        xcb_test_fake_input(m_probe.connection(), press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME,
                            XCB_WINDOW_NONE, 0, 0, 0);
        m_probe.sync();
        m_held = press;
    }
    void drop() { button(false); }

    // Presses on `w`'s title bar and drags it until the pointer is at
    // `to`. The window is under the pointer whenever the program handles
    // the press.
    ::testing::AssertionResult to(xcb_window_t w, Point to) {
        using namespace std::chrono_literals;
        const auto start = m_probe.outerFrame(w);
        if (!start) return ::testing::AssertionFailure() << "the window has no frame";
        xcb_connection_t* c = m_probe.connection();
        auto* origin = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, m_probe.root(), 0, 0),
                                                       nullptr);
        const double top = origin ? origin->dst_y - start->minY() : 0;
        std::free(origin);
        if (top < 2 * kStep)
            return ::testing::AssertionFailure() << "the window has no title bar (top extent " << top << ")";
        Point p{start->midX(), start->minY() + std::floor(top / 2)};
        moveTo(p.x, p.y);
        button(true);
        const double along = to.x >= p.x ? kStep : -kStep;
        // Seen once away from its start, the window is moving: the program
        // may put it back there for a moment (a window manager that undoes
        // its move when told to end it, before the program's own frame).
        bool moved = false;
        for (int i = 0; i < 16 && !moved; ++i) {
            p.x += along;
            moveTo(p.x, p.y);
            moved = m_probe.waitFor([&] { return m_probe.outerFrame(w) != start; }, 100ms);
        }
        if (!moved)
            return ::testing::AssertionFailure() << "the window manager does not move the window by its title bar";
        const Point from = p;
        const int steps = static_cast<int>(
            std::ceil(std::max(std::abs(to.x - from.x), std::abs(to.y - from.y)) / kStep));
        for (int i = 1; i <= steps; ++i) {
            const double t = double(i) / steps;
            p = {std::round(from.x + (to.x - from.x) * t), std::round(from.y + (to.y - from.y) * t)};
            moveTo(p.x, p.y);
            m_probe.waitFor(
                [&] {
                    auto now = m_probe.outerFrame(w);
                    return now && now->contains(p);
                },
                1s);
        }
        target = to;
        return ::testing::AssertionSuccess();
    }

    // Keeps the button held at the drag's target, the pointer going by
    // `nudge` and back every tenth of a second as a resting hand does, until
    // `condition` holds. The nudges matter: window managers compress motion
    // and may follow a fast drag only on a later motion, and the program
    // reads the pointer and the window when it handles the press, which with
    // synthetic input can come after the pointer reached the target; the
    // nudge (more than a point, along an edge the window may cross) then
    // still moves the window under it.
    bool holdUntil(Point nudge, const std::function<bool()>& condition) {
        using namespace std::chrono_literals;
        const auto deadline = std::chrono::steady_clock::now() + m_timeout;
        for (int i = 1; std::chrono::steady_clock::now() < deadline; ++i) {
            const double k = i % 2;
            moveTo(target.x + k * nudge.x, target.y + k * nudge.y);
            if (m_probe.waitFor(condition, 100ms)) return true;
        }
        return condition();
    }

    // Where the pointer rests: the last drag's target.
    Point target;

private:
    XProbe& m_probe;
    std::chrono::milliseconds m_timeout;
    bool m_held = false;
};

} // namespace halvorin::e2e
