// Panel frame and alpha animations on the virtual clock: steps, exact ends, take-overs and completions.
#include <gtest/gtest.h>

#include "platform/PanelAnimator.h"
#include "support/SimDesktopFixture.h"

#include <memory>

namespace halvorin::platform {
namespace {

// Runs panel animations on the simulated main queue and checks the values in between, the exact
// end values and the moment each completion runs. The animator works on the desktop's queue, so
// advance() drives its steps and runPending() runs what is posted without moving time. A later
// animate() on the same panel takes over just the properties it names; the earlier group completes
// when its last property has ended or been taken over. Completions are posted to the queue, not
// called from within animate().
class PanelAnimatorTest : public test::SimDesktopFixture {
protected:
    // The frame and alpha set here are where the first animation of the panel starts from, since
    // animate() is given targets only.
    std::unique_ptr<Panel> makePanel(Rect frame, double alpha) {
        auto panel = desktop.makePanel();
        panel->setFrame(frame);
        panel->setAlpha(alpha);
        return panel;
    }
    PanelAnimator animator{desktop.mainQueue()};
};

constexpr TimingCurve kCurve{0.2, 0.9, 0.25, 1.0};

TEST_F(PanelAnimatorTest, StepsAlongTheCurveAndEndsExactlyOnTheTargets) {
    auto panel = makePanel(Rect(0, 0, 100, 100), 0);
    int done = 0;
    animator.animate(*panel, Rect(100, 50, 300, 200), 1.0, 0.2, kCurve, [&] { ++done; });
    EXPECT_EQ(panel->frame(), Rect(0, 0, 100, 100)) << "nothing moves before the first step";
    EXPECT_TRUE(animator.isAnimating(*panel));
    EXPECT_TRUE(animator.isStepping());

    // 6/60 = 0.1 s of the 0.2 s duration, hence progress(0.5) below. The same p drives every
    // property: x runs from 0 to 100 as 100 * p, and the width from 100 to 300 as 100 + 200 * p.
    advance(6.0 / 60); // six steps, half way
    double p = kCurve.progress(0.5);
    EXPECT_GT(p, 0.8) << "this curve front-loads the motion";
    EXPECT_NEAR(panel->frame().minX(), 100 * p, 1e-6);
    EXPECT_NEAR(panel->frame().width(), 100 + 200 * p, 1e-6);
    EXPECT_NEAR(panel->alpha(), p, 1e-6);
    EXPECT_EQ(done, 0);

    // Stops a billionth of a second short of 0.2 s, which pins the end from both sides: not
    // finished here, finished after the next 1e-9.
    advance(0.2 - 6.0 / 60 - 1e-9);
    EXPECT_EQ(done, 0);
    EXPECT_NE(panel->alpha(), 1.0);
    advance(1e-9);
    EXPECT_EQ(done, 1) << "at the end of the duration";
    EXPECT_EQ(panel->frame(), Rect(100, 50, 300, 200));
    EXPECT_EQ(panel->alpha(), 1.0) << "exactly";
    EXPECT_FALSE(animator.isAnimating(*panel));
    EXPECT_FALSE(animator.isStepping()) << "idle once nothing animates";
    // A step left in the queue would keep waking the program with nothing to animate.
    EXPECT_EQ(desktop.mainQueue().pendingCount(), 0u);
}

TEST_F(PanelAnimatorTest, ATakenOverGroupCompletesOnceAllItsPropertiesAreTakenOver) {
    struct Case {
        const char* name;
        bool firstMovesFrame; // the first group animates the frame too
        double firstCompletesAt;
    };
    const Case cases[] = {
        {"alpha only: completes when taken over", false, 0.05},
        {"frame and alpha: the frame runs on to the end", true, 0.2},
    };
    for (const auto& c : cases) {
        auto panel = makePanel(Rect(0, 0, 100, 100), 1);
        // The clock runs on from one case to the next, so completion times are measured from each
        // case's own start.
        double start = desktop.mainQueue().now();
        double firstDone = -1, secondDone = -1;
        // Left empty, the frame is no part of the first group, and taking over the alpha leaves
        // that group with nothing to animate.
        std::optional<Rect> frame;
        if (c.firstMovesFrame) frame = Rect(100, 0, 100, 100);
        animator.animate(*panel, frame, 0.0, 0.2, TimingCurve::linear(),
                         [&] { firstDone = desktop.mainQueue().now() - start; });
        // A quarter of the 0.2 s duration: a linear fade from 1 to 0 stands at 1 - 0.25 = 0.75,
        // the value the take-over has to start from.
        advance(0.05);
        animator.animate(*panel, std::nullopt, 1.0, 0.3, TimingCurve::linear(),
                         [&] { secondDone = desktop.mainQueue().now() - start; });
        EXPECT_NEAR(panel->alpha(), 0.75, 1e-9)
            << c.name << ": the take-over starts from where the first was at that moment, not at its last step";
        advance(1);
        EXPECT_NEAR(firstDone, c.firstCompletesAt, 1e-9) << c.name;
        // Taken over at 0.05 s and lasting 0.3 s, the second group ends at 0.35 s whichever way
        // the first one went.
        EXPECT_NEAR(secondDone, 0.35, 1e-9) << c.name;
        EXPECT_EQ(panel->alpha(), 1.0) << c.name;
        if (c.firstMovesFrame) {
            EXPECT_EQ(panel->frame(), Rect(100, 0, 100, 100)) << c.name;
        }
    }
}

TEST_F(PanelAnimatorTest, AValueSetDirectlyBeforeATakeOverIsWhereTheNewAnimationStarts) {
    auto panel = makePanel(Rect(0, 0, 100, 100), 1);
    animator.animate(*panel, Rect(200, 0, 100, 100), 0.0, 0.2, TimingCurve::linear());
    // Half way, the animation by itself would have the frame at x = 100 and the alpha at 0.5.
    // Neither value may come back after the direct sets below.
    advance(0.1);
    // Placed again and shown from nothing, as a panel asked to show during its fade is.
    panel->setFrame(Rect(50, 50, 10, 10));
    panel->setAlpha(0);
    animator.animate(*panel, Rect(60, 60, 20, 20), 1.0, 0.2, TimingCurve::linear());
    EXPECT_EQ(panel->frame(), Rect(50, 50, 10, 10));
    EXPECT_EQ(panel->alpha(), 0) << "the direct set is not overwritten by the group taken over";
    // Runs what the take-over posted without moving the clock, so anything still due from the old
    // group would show up here.
    desktop.mainQueue().runPending();
    EXPECT_EQ(panel->alpha(), 0);
    advance(0.2);
    EXPECT_EQ(panel->frame(), Rect(60, 60, 20, 20));
    EXPECT_EQ(panel->alpha(), 1);
}

TEST_F(PanelAnimatorTest, PanelsAnimateIndependentlyAndZeroDurationsApplyAtOnce) {
    auto a = makePanel(Rect(0, 0, 10, 10), 1);
    auto b = makePanel(Rect(0, 0, 10, 10), 1);
    bool aDone = false, bDone = false;
    animator.animate(*a, std::nullopt, 0.0, 0.1, TimingCurve::linear(), [&] { aDone = true; });
    // With a duration of 0 the values are set within the call, while the completion waits for the
    // queue. The caller's code after animate() therefore runs before its completion does.
    animator.animate(*b, Rect(5, 5, 20, 20), std::nullopt, 0, TimingCurve::linear(), [&] { bDone = true; });
    EXPECT_EQ(b->frame(), Rect(5, 5, 20, 20)) << "no duration: set at once";
    EXPECT_FALSE(bDone) << "but the completion is posted";
    EXPECT_FALSE(animator.isAnimating(*b));
    desktop.mainQueue().runPending();
    EXPECT_TRUE(bDone);
    EXPECT_FALSE(aDone) << "the other panel's animation goes on";
    advance(0.1);
    EXPECT_TRUE(aDone);
    EXPECT_EQ(a->alpha(), 0.0);
}

TEST_F(PanelAnimatorTest, AGoneAnimatorRunsNoCompletion) {
    auto panel = makePanel(Rect(0, 0, 10, 10), 1);
    int done = 0;
    {
        PanelAnimator shortLived(desktop.mainQueue());
        shortLived.animate(*panel, std::nullopt, 0.0, 0.2, TimingCurve::linear(), [&] { ++done; });
        // Half of the fade, so the panel is left at a value between start and target when the
        // animator goes.
        advance(0.1);
        // Taken over: the first completion is posted, then the animator goes.
        shortLived.animate(*panel, std::nullopt, 0.5, 0.2, TimingCurve::linear(), [&] { ++done; });
    }
    // Read after the scope has ended, so it also holds whatever the animator's end did to the
    // panel; the second that follows must change nothing more.
    double left = panel->alpha();
    advance(1);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(panel->alpha(), left) << "left where it was";
}

} // namespace
} // namespace halvorin::platform
