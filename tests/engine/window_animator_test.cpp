// The stepped frame animator on the virtual clock.
#include "engine/WindowAnimator.h"
#include "support/EngineFixture.h"

#include <cmath>

namespace halvorin {
namespace {

// A move of the stepped animator either goes directly, with its callback run before move()
// returns, or becomes a flight of about 0.34 s that a shared timer steps until the landing reports
// the real frame. The tests tell the two apart by looking at the callback and destination() before
// the clock moves. They then cover what can disturb a flight: a new target, a direct move, a slow
// application and callbacks that start further flights. Callbacks write to locals by reference, so
// each test advances past the landing before those go out of scope.
class WindowAnimatorTest : public test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        addStandardScreen();
        addApp(10);
    }
    std::pair<sim::Window*, AXWindowRef> window(const Rect& frame) {
        auto& w = desktop.addWindow(10, frame);
        return {&w, AXWindow::make(w.element(), w.pid)};
    }
    WindowAnimator& animator() { return WindowAnimator::shared(); }
};

TEST(WindowAnimatorProgress, FollowsACriticallyDampedSpring) {
    struct Case {
        double t, expected, tolerance;
    };
    // The values fit 1 - (1 + 11t) * exp(-11t): at 0.25 that is 1 - 3.75 * exp(-2.75) = 0.760.
    // Near the end it is still a little short of 1, so the curve alone does not bring a window
    // exactly onto its target.
    const Case cases[] = {{0, 0, 1e-12}, {0.25, 0.760, 5e-4}, {0.5, 0.973, 5e-4}, {0.999, 0.9998, 1e-4}};
    for (const auto& c : cases) EXPECT_NEAR(WindowAnimator::progress(c.t), c.expected, c.tolerance) << c.t;
}

TEST_F(WindowAnimatorTest, SmallOrDisallowedMovesAreDirect) {
    struct Case {
        const char* name;
        Rect to;
        bool animate;
        bool reduceMotion;
        bool expectAnimated;
    };
    // The distances along both axes are added up: 3 + 2 = 5 points go directly, 3 + 3 = 6 are
    // animated. The last two cases move 400 points, so only the settings can make them direct.
    const Case cases[] = {
        {"5 points in total", Rect(97, 102, 400, 300), true, false, false},
        {"6 points in total", Rect(97, 103, 400, 300), true, false, true},
        {"animate off", Rect(500, 100, 400, 300), false, false, false},
        {"reduce motion", Rect(500, 100, 400, 300), true, true, false},
    };
    for (const auto& c : cases) {
        set("animate", c.animate);
        desktop.workspace().setReduceMotion(c.reduceMotion);
        auto [w, ax] = window(Rect(100, 100, 400, 300));
        std::optional<Rect> landed;
        animator().move(ax, w->frame, c.to, [&](const Rect& f) { landed = f; });
        EXPECT_EQ(landed.has_value(), !c.expectAnimated) << c.name;
        EXPECT_EQ(animator().destination(*ax).has_value(), c.expectAnimated) << c.name;
        advance(1);
        EXPECT_EQ(landed, c.to) << c.name;
        EXPECT_EQ(w->frame, c.to) << c.name;
    }
}

TEST_F(WindowAnimatorTest, AFlightStepsPositionsOnlyForAPureMoveAndLandsVerified) {
    auto [w, ax] = window(Rect(0, 25, 400, 300));
    desktop.accessibility().clearWriteLog();
    std::vector<Rect> landed;
    animator().move(ax, w->frame, Rect(800, 25, 400, 300), [&](const Rect& f) { landed.push_back(f); });
    EXPECT_TRUE(animator().isTimerRunning());
    EXPECT_EQ(animator().destination(*ax), Rect(800, 25, 400, 300));
    // Still in flight at 0.25 s; the further 0.2 s below goes past the landing. The write log has
    // to be read in between, because the landing writes the whole frame and not just the position.
    advance(0.25);
    EXPECT_TRUE(landed.empty());
    EXPECT_GT(w->frame.minX(), 0);
    EXPECT_LT(w->frame.minX(), 800);
    EXPECT_EQ(std::floor(w->frame.minX()), w->frame.minX()) << "steps are integral";
    for (const auto& record : desktop.accessibility().writeLog())
        EXPECT_EQ(record.name, "AXPosition") << "a pure move writes no sizes while flying";
    advance(0.2);
    EXPECT_EQ(landed, (std::vector<Rect>{Rect(800, 25, 400, 300)}));
    EXPECT_FALSE(animator().destination(*ax));
    EXPECT_FALSE(animator().isTimerRunning()) << "the timer stops once nothing moves";
    // A timer left running would keep an entry in the queue, so an empty queue shows that it was
    // really cancelled.
    EXPECT_EQ(desktop.mainQueue().pendingCount(), 0u);
}

TEST_F(WindowAnimatorTest, ARetargetStartsFromWhereTheWindowIsAndKeepsEveryCallback) {
    auto [w, ax] = window(Rect(0, 25, 400, 300));
    std::vector<std::string> calls;
    animator().move(ax, w->frame, Rect(800, 25, 400, 300),
                    [&](const Rect& f) { calls.push_back("first " + std::to_string(static_cast<int>(f.minX()))); });
    advance(0.2);
    Point midway = w->frame.origin;
    // The start passed in is the old one, although the window is on its way to 800 by now. The new
    // flight takes over the older callback, and both report x = 200, the older first.
    animator().move(ax, Rect(0, 25, 400, 300), Rect(200, 25, 800, 600),
                    [&](const Rect& f) { calls.push_back("second " + std::to_string(static_cast<int>(f.minX()))); });
    // This is 0.5 s after the first move, past its own end at 0.34 s, but only 0.3 s after the
    // retarget. The next 0.1 s passes 0.34 s.
    advance(0.3);
    EXPECT_TRUE(calls.empty()) << "a fresh 0.34 s from the retarget";
    advance(0.1);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 200", "second 200"}));
    EXPECT_NE(midway.x, 0);
}

TEST_F(WindowAnimatorTest, ADirectMoveEndsAnOlderFlightOfTheSameWindow) {
    auto [w, ax] = window(Rect(0, 25, 400, 300));
    std::vector<Rect> landed;
    animator().move(ax, w->frame, Rect(800, 25, 400, 300), [&](const Rect& f) { landed.push_back(f); });
    advance(0.1);
    Rect here = w->frame;
    // Two points are below the limit of 6, so this move is direct although a flight is under way.
    Rect nudge = here.offsetBy(2, 0);
    animator().move(ax, here, nudge, [&](const Rect& f) { landed.push_back(f); });
    EXPECT_EQ(landed, (std::vector<Rect>{nudge, nudge})) << "both callbacks, with the real frame";
    advance(1);
    EXPECT_EQ(w->frame, nudge) << "the old flight no longer drives the window";
    EXPECT_EQ(landed.size(), 2u);
}

TEST_F(WindowAnimatorTest, ASlowApplicationJumpsToItsTargetAndIsNeverAnimatedAgain) {
    auto [w, ax] = window(Rect(0, 25, 400, 300));
    // Each write to this window costs 0.05 s, which is too slow for a smooth flight.
    w->writeCost = 0.05;
    std::optional<Rect> landed;
    animator().move(ax, w->frame, Rect(800, 25, 400, 300), [&](const Rect& f) { landed = f; });
    EXPECT_EQ(landed, Rect(800, 25, 400, 300)) << "finished during its first step";
    EXPECT_TRUE(animator().isSlow(10));
    // Slowness is remembered for the process, here 10, and not for this one flight, so even a move
    // of 800 points is now direct.
    animator().move(ax, w->frame, Rect(0, 25, 400, 300));
    EXPECT_FALSE(animator().destination(*ax)) << "later moves are direct";
    EXPECT_EQ(w->frame, Rect(0, 25, 400, 300));
}

TEST_F(WindowAnimatorTest, ASlowWindowManagerDoesNotCountAgainstTheApplication) {
    // Whoever places windows answers each waited-for frame write after
    // 0.05 s; the application itself is quick. The steps do not wait for
    // that answer, so the flight plays out; only the landing waits, once.
    struct Case {
        const char* name;
        Rect to;
        const char* stepWrite;
    };
    // A flight that keeps its size writes positions only; one that resizes needs the whole frame
    // at each step.
    const Case cases[] = {
        {"a pure move", Rect(800, 25, 400, 300), "AXPosition"},
        {"a move that resizes", Rect(720, 25, 720, 875), "AXFrame"},
    };
    desktop.accessibility().setWindowManagerLatency(0.05);
    for (const auto& c : cases) {
        auto [w, ax] = window(Rect(0, 25, 400, 300));
        desktop.accessibility().clearWriteLog();
        std::optional<Rect> landed;
        animator().move(ax, w->frame, c.to, [&](const Rect& f) { landed = f; });
        advance(0.2);
        EXPECT_FALSE(landed) << c.name << ": still flying";
        advance(1);
        EXPECT_EQ(landed, c.to) << c.name;
        EXPECT_EQ(w->frame, c.to) << c.name;
        EXPECT_FALSE(animator().isSlow(10)) << c.name;
        int steps = 0, waited = 0;
        for (const auto& record : desktop.accessibility().writeLog()) {
            if (record.element != w->element()) continue;
            // Steps and landing are told apart by whether the write waited for an answer. Exactly
            // one waits, the landing, so the latency of 0.05 s is paid once and not at each step.
            if (record.waited) {
                ++waited;
                EXPECT_EQ(record.name, "AXFrame") << c.name << ": the landing places the whole frame at once";
            } else {
                ++steps;
                EXPECT_EQ(record.name, c.stepWrite) << c.name;
            }
        }
        EXPECT_GT(steps, 10) << c.name;
        EXPECT_EQ(waited, 1) << c.name;
    }
}

TEST_F(WindowAnimatorTest, WindowsWithoutANumberAreNotAnimated) {
    auto [w, ax] = window(Rect(0, 25, 400, 300));
    w->number = 0;
    std::optional<Rect> landed;
    animator().move(ax, w->frame, Rect(800, 25, 400, 300), [&](const Rect& f) { landed = f; });
    // The clock has not moved, so the callback came from inside move().
    EXPECT_EQ(landed, Rect(800, 25, 400, 300));
}

TEST_F(WindowAnimatorTest, CallbacksThatStartNewFlightsDuringATickAreSafe) {
    auto [w1, a1] = window(Rect(0, 25, 400, 300));
    auto [w2, a2] = window(Rect(0, 400, 400, 300));
    int chained = 0;
    // The references are captured by name with initialisers, since lambdas could not capture
    // structured bindings before C++20. Both flights start together and last equally long, so this
    // callback runs while the second is due in the same tick, and it changes the set of flights
    // being worked through.
    animator().move(a1, w1->frame, Rect(800, 25, 400, 300), [&, a1 = a1, a2 = a2](const Rect&) {
        // Landing one window sends both off again.
        animator().move(a1, Rect(800, 25, 400, 300), Rect(100, 25, 400, 300), [&](const Rect&) { ++chained; });
        animator().move(a2, Rect(0, 400, 400, 300), Rect(900, 400, 400, 300), [&](const Rect&) { ++chained; });
    });
    animator().move(a2, w2->frame, Rect(600, 400, 400, 300));
    advance(2);
    // Two flights in a row take about 0.68 s, well within the 2 s. Exactly 2 means that neither
    // new flight was lost and neither landed twice.
    EXPECT_EQ(chained, 2);
    EXPECT_EQ(w1->frame, Rect(100, 25, 400, 300));
    EXPECT_EQ(w2->frame, Rect(900, 400, 400, 300));
    EXPECT_FALSE(animator().isTimerRunning());
}

} // namespace
} // namespace halvorin
