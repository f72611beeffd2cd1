// The snapshot move animation on the simulated desktop: when it may be
// used, the deadline and its single fallback, the overlay and its springs,
// landing with the real frame, and a newer batch replacing an older one.
#include "core/Geometry.h"
#include "engine/Display.h"
#include "engine/SnapshotAnimator.h"
#include "engine/SnapshotScene.h"
#include "engine/WindowManager.h"
#include "support/EngineFixture.h"

#include <cmath>

namespace halvorin {
namespace {

using W = WindowAction;

// Spring and scene are checked first as plain arithmetic, then the shared animator is driven on a
// simulated desktop whose clock the tests move with advance(). A batch asks for a picture of each
// moving window and a backdrop of the area without them. Once all are in, an overlay springs the
// pictures along while the real windows already stand at their targets behind it; at 0.8 D the
// landing is reported and the overlay fades. A failed or late picture sends the whole batch to its
// fallback instead. advance(0) runs what is due without moving the clock, so it marks the moment
// of release.
TEST(DampedSpring, SettlesWithinItsThresholdForGoodFromItsSettlingDuration) {
    struct Case {
        const char* name;
        DampedSpring spring;
        double threshold;
    };
    // The last three springs cover the three regimes, told apart by comparing the square of the
    // third number with four times the product of the first two: 64 against 800 is underdamped,
    // 400 against 400 critical, 1600 against 400 overdamped. The underdamped one enters its 1 %
    // band and swings out again, so taking the first entry as the settling time would fail here.
    const Case cases[] = {
        {"the move spring, 0.1 %", SnapshotAnimator::kSpring, SnapshotAnimator::kSettledWithin},
        {"the move spring, 1 %", SnapshotAnimator::kSpring, 0.01},
        {"underdamped, overshooting past 1 %", {1, 200, 8}, 0.01},
        {"critically damped", {1, 100, 20}, 0.001},
        {"overdamped", {2, 50, 40}, 0.001},
    };
    for (const auto& c : cases) {
        const double d = c.spring.settlingDuration(c.threshold);
        ASSERT_GT(d, 0) << c.name;
        EXPECT_NEAR(c.spring.progress(0), 0, 1e-12) << c.name;
        // A tenth of a millisecond earlier the spring must still be outside its band. Together
        // with the scan below, this pins the duration from both sides: a merely generous bound
        // would pass the scan but fail here.
        EXPECT_GT(std::abs(1 - c.spring.progress(d - 1e-4)), c.threshold) << c.name << ": settled too late";
        // Three seconds in 1 ms steps, so that a later swing out of the band is caught as well as
        // a late arrival.
        for (double t = d; t < d + 3; t += 1e-3)
            ASSERT_LE(std::abs(1 - c.spring.progress(t)), c.threshold) << c.name << " leaves its band at " << t;
    }
    // The move spring's D: about half a second, so the windows land at
    // about 0.38 s.
    EXPECT_NEAR(SnapshotAnimator::settlingDuration(), 0.480, 0.002);
}

TEST(SnapshotScene, PicturesRideTheSpringAndASwapDipsAndDims) {
    SnapshotScene scene;
    scene.start = 10;
    scene.duration = SnapshotAnimator::settlingDuration();
    // The first picture grows from 400 by 300 to 800 by 600 while it moves, so that position,
    // centre and size each have a change to follow. The second makes the opposite trip and is the
    // one that dims.
    scene.pictures = {{nullptr, Rect(0, 0, 400, 300), Rect(600, 100, 800, 600), 1.025, false},
                      {nullptr, Rect(600, 100, 800, 600), Rect(0, 0, 400, 300), 0.93, true}};
    const double d = scene.duration;
    EXPECT_EQ(scene.frameAt(0, 9), Rect(0, 0, 400, 300)) << "before the release";
    // This is an exact comparison, though the spring itself is only within 0.1 % by then: over the
    // 600 points travelled that could leave up to 0.6 of a point. Past its duration the scene
    // therefore has to give the target itself.
    EXPECT_EQ(scene.frameAt(0, 10 + d + 1e-9), Rect(600, 100, 800, 600)) << "settled";
    const double k = scene.spring.progress(d / 4);
    const Rect mid = scene.frameAt(0, 10 + d / 4);
    EXPECT_NEAR(mid.minX(), 600 * k, 1e-9);
    // The centre goes from 0 + 400 / 2 = 200 to 600 + 800 / 2 = 1000. Origin and size share one
    // progress value k, so the centre is linear in k too.
    EXPECT_NEAR(mid.midX(), 200 + (1000 - 200) * k, 1e-9) << "the centre follows the same spring";
    EXPECT_NEAR(mid.width(), 400 + 400 * k, 1e-9);

    // The dip takes up only the first kDipShare of the flight and is deepest at kDipPeak of that
    // share, so both factors multiply the duration.
    const double peak = 10 + SnapshotScene::kDipPeak * SnapshotScene::kDipShare * d;
    struct Case {
        double at;
        double scale0, scale1, opacity1;
    };
    // Scale and opacity are at rest at the release, at their extreme at the peak, back at rest
    // when the dip ends, and stay there until the flight does. 1.025 lifts the first picture, 0.93
    // shrinks the second.
    const Case cases[] = {
        {10, 1, 1, 1},
        {peak, 1.025, 0.93, 0.82},
        {10 + SnapshotScene::kDipShare * d, 1, 1, 1},
        {10 + d, 1, 1, 1},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(scene.scaleAt(0, c.at), c.scale0, 1e-9) << c.at;
        EXPECT_NEAR(scene.scaleAt(1, c.at), c.scale1, 1e-9) << c.at;
        EXPECT_NEAR(scene.opacityAt(0, c.at), 1, 1e-9) << c.at << ": the first window never dims";
        EXPECT_NEAR(scene.opacityAt(1, c.at), c.opacity1, 1e-9) << c.at;
    }
    // Halfway to the peak both scales have already left 1, each in its own direction, so the dip
    // is gradual and not a jump at the peak.
    EXPECT_GT(scene.scaleAt(0, (10 + peak) / 2), 1);
    EXPECT_LT(scene.scaleAt(1, (10 + peak) / 2), 1);
    EXPECT_TRUE(scene.isMoving(10 + d - 0.01));
    EXPECT_FALSE(scene.isMoving(10 + d + 1e-9));
}

// Whatever is drawn outside the reported bounds could be missed when the view is repainted, so the
// bounds must cover each picture at its scaled size together with its shadow, at any moment of the
// flight.
TEST(SnapshotScene, PaintedBoundsHoldEveryPictureWithItsShadowAndDip) {
    SnapshotScene scene;
    EXPECT_TRUE(scene.paintedBounds(0).isNull()) << "no pictures, nothing painted";
    scene.start = 10;
    scene.duration = SnapshotAnimator::settlingDuration();
    // The half point in 600.5 makes the union of the frames fractional, which gives the rounding
    // to whole points something to do.
    scene.pictures = {{nullptr, Rect(100, 100, 400, 300), Rect(600, 100, 800, 600), 1.025, false},
                      {nullptr, Rect(600.5, 100, 300, 200), Rect(100, 100, 300, 200), 0.93, true}};
    const double r = SnapshotScene::kShadowRadius, dy = SnapshotScene::kShadowOffsetY;
    const double d = scene.duration;
    const double peak = 10 + SnapshotScene::kDipPeak * SnapshotScene::kDipShare * d;
    // One moment before the release, three during the flight including the deepest dip, and one
    // after it has settled.
    for (double at : {9.0, 10 + d / 8, peak, 10 + d / 2, 10 + d + 1e-9}) {
        const Rect bounds = scene.paintedBounds(at);
        EXPECT_EQ(bounds, bounds.integral()) << at << ": whole points";
        for (std::size_t i = 0; i < 2; ++i) {
            const Rect f = scene.frameAt(i, at);
            const double s = scene.scaleAt(i, at);
            const double w = f.width() * s, h = f.height() * s;
            // The picture scales about its centre, and its shadow scales with it: radius and
            // offset are both multiplied by s. The offset points down, so it adds to the height
            // below and leaves the top edge alone.
            const Rect shadowed(f.midX() - w / 2 - r * s, f.midY() - h / 2 - r * s, w + 2 * r * s,
                                h + 2 * r * s + dy * s);
            // If the union with the shadowed frame changes nothing, the bounds already contain it.
            EXPECT_EQ(bounds.unionWith(shadowed), bounds) << at << ", picture " << i;
        }
    }
    // This is the upper limit that the containment check cannot give. The old frames together span
    // x from 100 to 900.5 and y from 100 to 400, hence 800.5 by 300; the shadow radius and one
    // point are added on each side, and the shadow offset once at the bottom.
    EXPECT_EQ(scene.paintedBounds(9),
              Rect(100 - r - 1, 100 - r - 1, 800.5 + 2 * r + 2, 300 + 2 * r + 2 + dy).integral())
        << "before the release: both old frames, no more than a point past their shadows";
}

// One 1440×900 display; capture available and "animate" on unless a test
// says otherwise.
class SnapshotAnimatorTest : public test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        addStandardScreen();
        addApp(10);
        set("animate", true);
        capture().setAvailable(true);
    }
    // Gives the simulated window and an accessibility reference to it. The desktop owns the
    // window, so the pointer must not be used after destroyWindow().
    std::pair<sim::Window*, AXWindowRef> window(const Rect& frame) {
        auto& w = desktop.addWindow(10, frame);
        return {&w, AXWindow::make(w.element(), w.pid)};
    }
    sim::SimWindowCapture& capture() { return desktop.windowCapture(); }
    SnapshotAnimator& animator() { return SnapshotAnimator::shared(); }
    double now() { return desktop.mainQueue().now(); }
    // With D at about 0.480 s and a share of 0.8 this is about 0.384 s, counted from the release
    // and not from the request.
    static double landingDelay() { return SnapshotAnimator::kLandingShare * SnapshotAnimator::settlingDuration(); }

    // Runs a batch straight on the animator and records what it calls back.
    struct Record {
        // landedAt is overwritten by each landing, so after a batch it holds the time of the last
        // one.
        int fallbacks = 0;
        std::vector<std::pair<std::uint32_t, Rect>> landed;
        std::optional<double> landedAt;
    };
    // Serials are given out here, over the 0 that move() leaves, so each move gets its own in the
    // order the batches are run. The record is shared with both callbacks and stays alive for as
    // long as the animator keeps them, even past the scope of the test case.
    std::shared_ptr<Record> run(std::vector<SnapshotAnimator::Move> moves,
                                SnapshotAnimator::Style style = SnapshotAnimator::Style::normal) {
        auto record = std::make_shared<Record>();
        for (auto& m : moves) m.serial = nextMoveSerial();
        animator().run(
            moves, style, [record] { ++record->fallbacks; },
            [record, this](const AXWindowRef& w, const Rect& frame) {
                // The number is dereferenced unchecked, so windows used with run() must have one.
                record->landed.emplace_back(*w->windowNumber(), frame);
                record->landedAt = now();
            });
        return record;
    }
    // The start is the frame the window has at the moment of this call. For a window already in
    // flight that is the older target, because the real window is set there at the release.
    SnapshotAnimator::Move move(sim::Window* w, const AXWindowRef& ax, const Rect& to) {
        return {ax, w->number, w->frame, to, 0};
    }
    // Null while no overlay exists or its view has no scene. The view owns the scene, so the
    // pointer is good only until the overlay goes.
    const SnapshotScene* scene() {
        auto* panel = animator().panel();
        auto* view = panel ? dynamic_cast<PlainSnapshotView*>(panel->contentView().get()) : nullptr;
        return view ? view->scene.get() : nullptr;
    }
};

TEST_F(SnapshotAnimatorTest, CanUseAsksAnimateThenReduceMotionThenCapture) {
    struct Case {
        bool animate, reduceMotion, available;
        bool expected;
        bool captureAsked;
    };
    // The capture is consulted in the first two cases only, where animation is on and motion is
    // not reduced; either setting alone is enough to refuse without asking it.
    const Case cases[] = {
        {true, false, true, true, true},    {true, false, false, false, true},  {true, true, true, false, false},
        {false, false, true, false, false}, {false, true, false, false, false},
    };
    for (const auto& c : cases) {
        set("animate", c.animate);
        desktop.workspace().setReduceMotion(c.reduceMotion);
        capture().setAvailable(c.available);
        // The checks are counted over the whole test, so each case compares with the count just
        // before its own call.
        const int asked = capture().availabilityChecks();
        EXPECT_EQ(animator().canUse(), c.expected) << c.animate << c.reduceMotion << c.available;
        EXPECT_EQ(capture().availabilityChecks() > asked, c.captureAsked) << c.animate << c.reduceMotion << c.available;
    }
}

TEST_F(SnapshotAnimatorTest, WithoutSnapshotsAMoveStepsOrJumpsAndNoOverlayShows) {
    struct Case {
        const char* name;
        bool animate, reduceMotion, available;
        bool stepped; // else the window jumps at once
    };
    // Only a missing capture leaves stepping as the second choice. The other two settings rule out
    // animation of either kind, so the window jumps.
    const Case cases[] = {
        {"animate off", false, false, true, false},
        {"reduce motion", true, true, true, false},
        {"no capture", true, false, false, true},
    };
    for (const auto& c : cases) {
        resetSharedInstances();
        set("animate", c.animate);
        desktop.workspace().setReduceMotion(c.reduceMotion);
        capture().setAvailable(c.available);
        auto [w, ax] = window(Rect(100, 100, 400, 300));
        const std::size_t requests = capture().windowRequests().size();
        WindowManager::shared().perform(W::leftHalf, ax);
        // Half of 1440 is 720, and 900 less the 25 points of menu bar is 875. Read before the
        // clock moves, a frame that differs from this tile means the window is being stepped
        // there.
        EXPECT_EQ(w->frame != Rect(0, 25, 720, 875), c.stepped) << c.name;
        advance(1);
        EXPECT_EQ(w->frame, Rect(0, 25, 720, 875)) << c.name;
        EXPECT_TRUE(desktop.panels().empty()) << c.name;
        EXPECT_EQ(capture().windowRequests().size(), requests) << c.name << ": nothing captured";
    }
}

TEST_F(SnapshotAnimatorTest, AKeyboardSnapSpringsPicturesOverTheMovedWindowAndLandsAtFourFifthsOfD) {
    // A bystander outside the batch, which has to keep its frame.
    auto [other, otherAx] = window(Rect(800, 400, 300, 200));
    auto [w, ax] = window(Rect(100, 100, 400, 300));
    const double requested = now();
    WindowManager::shared().perform(W::leftHalf, ax);
    const Rect target(0, 25, 720, 875);
    // The destination is known from the request on, before any picture exists, so a following key
    // can already reckon with it.
    EXPECT_EQ(animator().destination(*ax), target);
    EXPECT_EQ(w->frame, Rect(100, 100, 400, 300)) << "nothing moves before the pictures are in";
    ASSERT_EQ(capture().areaRequests().size(), 1u);
    // The old frame lies wholly inside the left half, so the area to cover is just the target. The
    // moving window is left out of the backdrop; otherwise it would show there as well as in its
    // own picture.
    EXPECT_EQ(capture().areaRequests()[0].area, Rect(0, 25, 720, 875));
    EXPECT_EQ(capture().areaRequests()[0].excluding, std::vector<std::uint32_t>{w->number});

    advance(0); // the pictures arrive
    const double released = now();
    auto* panel = animator().panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->level(), platform::panelLevel::kSnapshot);
    EXPECT_TRUE(panel->ignoresMouseEvents());
    // Panels are placed with y running up from the bottom, window frames with y running down from
    // the top, hence the flip.
    EXPECT_EQ(panel->frame(), Display::flip(Rect(0, 25, 720, 875)));
    EXPECT_EQ(w->frame, target) << "the real window waits behind the overlay";
    EXPECT_EQ(other->frame, Rect(800, 400, 300, 200));
    const SnapshotScene* s = scene();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->pictures.size(), 1u);
    // The overlay's origin is (0, 25), so (100, 100) becomes (100, 75) and the target becomes (0,
    // 0).
    EXPECT_EQ(s->pictures[0].from, Rect(100, 75, 400, 300)) << "old frame, in the overlay's own points";
    EXPECT_EQ(s->pictures[0].to, Rect(0, 0, 720, 875));
    EXPECT_EQ(s->pictures[0].picture->pixel(0, 0), sim::SimWindowCapture::colourOf(w->number));
    EXPECT_EQ(s->backdrop->pixel(0, 0), sim::SimWindowCapture::kBackdropColour);
    EXPECT_EQ(s->start, released);
    EXPECT_LT(released - requested, SnapshotAnimator::kDeadline);

    // This stops 5 ms before the landing, and the step of 10 ms below crosses it. About 0.379 s at
    // 60 frames a second is some 22 redraws, hence the limit of 20.
    advance(landingDelay() - 0.005);
    EXPECT_EQ(WindowManager::shared().movesInFlight(), 1u) << "not landed yet";
    EXPECT_EQ(animator().destination(*ax), target);
    EXPECT_GT(dynamic_cast<PlainSnapshotView*>(panel->contentView().get())->displayRequests, 20)
        << "drawn afresh at each frame (60 a second) while moving";
    advance(0.01);
    EXPECT_EQ(WindowManager::shared().movesInFlight(), 0u) << "landed at 0.8 D";
    EXPECT_FALSE(animator().destination(*ax));
    EXPECT_EQ(WindowManager::shared().snappedFrames().at(w->number), target);

    // The landing was about 5 ms ago, so this falls inside the fade, and a further full fade is
    // certain to be past its end. The local panel pointer must not be used after that.
    advance(SnapshotAnimator::kFadeDuration / 2);
    EXPECT_GT(panel->alpha(), 0);
    EXPECT_LT(panel->alpha(), 1);
    advance(SnapshotAnimator::kFadeDuration);
    EXPECT_EQ(animator().panel(), nullptr) << "the overlay is dropped after its fade";
    EXPECT_TRUE(desktop.panels().empty());
}

TEST_F(SnapshotAnimatorTest, LandingReportsTheFrameTheWindowReallyHas) {
    auto [a, axA] = window(Rect(100, 100, 400, 300));
    auto [b, axB] = window(Rect(900, 100, 400, 300));
    b->minSize = {10, 10};
    // 720 is no whole number of 7-point steps and 875 none of 13-point steps, counted from zero or
    // from the minimum of 10, so this window cannot take the size asked for.
    b->resizeIncrements = {7, 13}; // a terminal: sizes in whole cells
    auto record = run({move(a, axA, Rect(0, 25, 720, 875)), move(b, axB, Rect(720, 25, 720, 875))});
    const double start = now();
    advance(0);
    const double released = now();
    EXPECT_EQ(record->fallbacks, 0);
    advance(1);
    ASSERT_EQ(record->landed.size(), 2u);
    EXPECT_NEAR(*record->landedAt - released, landingDelay(), 1e-6);
    EXPECT_LT(released - start, 1e-9);
    EXPECT_EQ(record->landed[0], std::make_pair(a->number, Rect(0, 25, 720, 875)));
    EXPECT_EQ(record->landed[1].first, b->number);
    EXPECT_EQ(record->landed[1].second, b->frame) << "the refused size, as read back";
    EXPECT_NE(b->frame.size, Size(720, 875));
}

TEST_F(SnapshotAnimatorTest, PicturesNotInWithinTheDeadlineFallBackOnce) {
    struct Case {
        const char* name;
        std::function<void(sim::SimWindowCapture&, std::uint32_t)> stage;
        double fallbackAt; // seconds after the request
    };
    // The deadline is 0.2 s. A picture or backdrop that is merely late uses it up, while a failure
    // ends the wait when it is reported: at once, or after 0.1 s in the last case. One bad picture
    // is enough to send both windows to the fallback.
    const Case cases[] = {
        {"a picture late", [](sim::SimWindowCapture& c, std::uint32_t n) { c.setWindowDelay(n, 0.25); }, 0.2},
        {"the backdrop late", [](sim::SimWindowCapture& c, std::uint32_t) { c.setAreaDelay(0.21); }, 0.2},
        {"a picture fails", [](sim::SimWindowCapture& c, std::uint32_t n) { c.failWindow(n); }, 0},
        {"the backdrop fails", [](sim::SimWindowCapture& c, std::uint32_t) { c.setAreaFails(true); }, 0},
        {"a picture fails late",
         [](sim::SimWindowCapture& c, std::uint32_t n) {
             c.failWindow(n);
             c.setWindowDelay(n, 0.1);
         },
         0.1},
    };
    for (const auto& c : cases) {
        resetSharedInstances();
        auto [a, axA] = window(Rect(100, 100, 400, 300));
        auto [b, axB] = window(Rect(900, 100, 400, 300));
        c.stage(capture(), b->number);
        const double start = now();
        auto record = run({move(a, axA, Rect(0, 25, 720, 875)), move(b, axB, Rect(720, 25, 720, 875))});
        EXPECT_EQ(animator().destination(*axB), Rect(720, 25, 720, 875)) << c.name;
        std::optional<double> fellBack;
        for (int i = 0; i < 100 && !fellBack; ++i) {
            // The first round leaves the clock alone to catch a fallback at time zero; the others
            // go in 5 ms steps, which is why the time is compared to within 6 ms.
            advance(i == 0 ? 0 : 0.005);
            if (record->fallbacks) fellBack = now() - start;
        }
        ASSERT_TRUE(fellBack) << c.name;
        EXPECT_NEAR(*fellBack, c.fallbackAt, 0.006) << c.name;
        EXPECT_FALSE(animator().destination(*axA)) << c.name;
        EXPECT_FALSE(animator().destination(*axB)) << c.name;
        // Long enough for the late pictures, due at 0.21 or 0.25 s, to arrive after the fallback.
        // They must neither open an overlay nor call the fallback again.
        advance(2);
        EXPECT_EQ(record->fallbacks, 1) << c.name;
        EXPECT_TRUE(record->landed.empty()) << c.name << ": the fallback reports its own landings";
        EXPECT_TRUE(desktop.panels().empty()) << c.name << ": no picture ever shows";
        EXPECT_EQ(a->frame, Rect(100, 100, 400, 300)) << c.name << ": the windows are the fallback's to move";
        // The capture belongs to the desktop and keeps its settings from case to case, so they are
        // undone here.
        capture().setWindowDelay(b->number, 0);
        capture().setAreaDelay(0);
        capture().setAreaFails(false);
        desktop.destroyWindow(*a);
        desktop.destroyWindow(*b);
    }
}

TEST_F(SnapshotAnimatorTest, OnlyABatchInsideOneDisplayGrownByTwoPointsIsAnimated) {
    desktop.screens().addWithMenuBar(Rect(1440, 0, 1440, 900), 0);
    struct Case {
        const char* name;
        Rect to;
        bool animated;
    };
    // The second case reaches 2 points past the left edge and, with 25 + 877 = 902, 2 past the
    // bottom: just allowed. The last spans x from 1200 to 1920 over the border at 1440, so neither
    // display holds it.
    const Case cases[] = {
        {"inside", Rect(0, 25, 720, 875), true},
        {"two points beyond", Rect(-2, 25, 720, 877), true},
        {"three points beyond", Rect(-3, 25, 720, 875), false},
        {"across two displays", Rect(1200, 25, 720, 875), false},
    };
    for (const auto& c : cases) {
        resetSharedInstances();
        auto [w, ax] = window(Rect(100, 100, 400, 300));
        auto record = run({move(w, ax, c.to)});
        // Checked before the clock moves: a batch that cannot be animated falls back inside run()
        // itself, without waiting for pictures or the deadline.
        EXPECT_EQ(record->fallbacks, c.animated ? 0 : 1) << c.name << ": at once";
        EXPECT_EQ(animator().destination(*ax).has_value(), c.animated) << c.name;
        advance(1);
        EXPECT_EQ(record->fallbacks, c.animated ? 0 : 1) << c.name;
        EXPECT_EQ(record->landed.size(), c.animated ? 1u : 0u) << c.name;
        desktop.destroyWindow(*w);
    }
}

TEST_F(SnapshotAnimatorTest, ANewerBatchReplacesTheOlderOverlayAndKeepsItsOwnDestination) {
    auto [w, ax] = window(Rect(100, 100, 400, 300));
    auto first = run({move(w, ax, Rect(0, 25, 1440, 875))});
    advance(0);
    ASSERT_NE(animator().panel(), nullptr);
    ASSERT_EQ(desktop.panels().size(), 1u);
    ASSERT_EQ(desktop.panels()[0], animator().panel());
    // The older panel is freed below and the newer may take its address:
    // tell them apart by what no panel reuses.
    const std::uint64_t older = desktop.panels()[0]->serial();
    advance(0.1);
    // The first flight is 0.1 s old here. The real window already stands at the first target, so
    // the second batch starts from the full-width frame.
    auto second = run({move(w, ax, Rect(720, 25, 720, 875))});
    EXPECT_EQ(animator().destination(*ax), Rect(720, 25, 720, 875));
    advance(0);
    platform::Panel* newer = animator().panel();
    ASSERT_NE(newer, nullptr);
    ASSERT_EQ(desktop.panels().size(), 1u) << "the older overlay went at once, without a fade";
    EXPECT_EQ(desktop.panels()[0], newer);
    EXPECT_GT(desktop.panels()[0]->serial(), older) << "the newer batch has an overlay of its own";
    EXPECT_EQ(newer->alpha(), 1);

    // The older batch still lands (and reports its window) while the newer
    // one flies; it removes none of the newer batch's record.
    advance(landingDelay() - 0.09);
    EXPECT_EQ(first->landed.size(), 1u);
    EXPECT_TRUE(second->landed.empty());
    EXPECT_EQ(animator().destination(*ax), Rect(720, 25, 720, 875));
    EXPECT_EQ(newer->alpha(), 1) << "the newer overlay does not fade with the older landing";
    EXPECT_TRUE(newer->isVisible());
    advance(0.1);
    EXPECT_EQ(second->landed.size(), 1u);
    EXPECT_FALSE(animator().destination(*ax));
    advance(1);
    EXPECT_EQ(w->frame, Rect(720, 25, 720, 875));
    EXPECT_TRUE(desktop.panels().empty());
    EXPECT_EQ(first->fallbacks + second->fallbacks, 0);
}

TEST_F(SnapshotAnimatorTest, AStormOfKeysEndsOnTheLastKeysTileWhateverBecomesOfTheOlderPictures) {
    // Each key but the last meets pictures that come too late or not at
    // all and falls back to stepping frames, at once or at the deadline;
    // the last key's pictures come at once. Nothing an older key left
    // pending may move the window once it stands on the last key's tile.
    struct Press {
        W action;
        double pictureDelay;
        bool backdropFails;
    };
    struct Case {
        const char* name;
        std::vector<Press> older;
    };
    const double late = SnapshotAnimator::kDeadline + 0.05;
    // In the third case the keys are 0.02 s apart, so the two late ones reach their deadlines
    // about 0.16 and 0.18 s after the last key, well inside the time watched below.
    const Case cases[] = {
        {"an older key's pictures come after the deadline", {{W::topHalf, late, false}}},
        {"an older key's backdrop fails and it flies", {{W::topHalf, 0, true}}},
        {"one flies, the next falls back later",
         {{W::topHalf, 0, true}, {W::leftHalf, late, false}, {W::bottomHalf, late, false}}},
    };
    const Rect right(720, 25, 720, 875);
    for (const auto& c : cases) {
        resetSharedInstances();
        auto [w, ax] = window(Rect(100, 100, 400, 300));
        for (const auto& press : c.older) {
            // The capture is set up before the key, because perform() sends its requests before it
            // returns.
            capture().setWindowDelay(w->number, press.pictureDelay);
            capture().setAreaDelay(press.pictureDelay);
            capture().setAreaFails(press.backdropFails);
            WindowManager::shared().perform(press.action, ax);
            advance(0.02);
        }
        capture().setWindowDelay(w->number, 0);
        capture().setAreaDelay(0);
        capture().setAreaFails(false);
        WindowManager::shared().perform(W::rightHalf, ax);
        advance(0); // the last key's pictures are in: the window is set behind them
        EXPECT_EQ(w->frame, right) << c.name;
        // The frame is checked at each 5 ms step and not just at the end, since an older flight
        // could pull the window away and a later one bring it back.
        for (double t = 0; t < 2; t += 0.005) {
            advance(0.005);
            ASSERT_EQ(w->frame, right) << c.name << ": moved off " << t << " s after the last key";
        }
        EXPECT_EQ(WindowManager::shared().movesInFlight(), 0u) << c.name;
        desktop.destroyWindow(*w);
    }
}

TEST_F(SnapshotAnimatorTest, ASwapDipsTheSecondWindowUnderTheFirst) {
    auto [a, axA] = window(Rect(0, 25, 720, 875));
    auto [b, axB] = window(Rect(720, 25, 720, 875));
    WindowManager::shared().swap(axA, axB);
    advance(0);
    const SnapshotScene* s = scene();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->pictures.size(), 2u);
    EXPECT_EQ(s->pictures[0].dipScale, 1.025);
    EXPECT_FALSE(s->pictures[0].dims);
    EXPECT_EQ(s->pictures[1].dipScale, 0.93);
    EXPECT_TRUE(s->pictures[1].dims);
    // The overlay spans both halves with its origin at (0, 25), so the right half starts at (720,
    // 0) in its points.
    EXPECT_EQ(s->pictures[0].to, Rect(720, 0, 720, 875));
    advance(1);
    EXPECT_EQ(a->frame, Rect(720, 25, 720, 875));
    EXPECT_EQ(b->frame, Rect(0, 25, 720, 875));
}

} // namespace
} // namespace halvorin
