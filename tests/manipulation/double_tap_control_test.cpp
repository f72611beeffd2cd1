// The double tap of Control on the virtual clock: which timings make a pair,
// what breaks one, and where the taps are heard.
#include "manipulation/SideSwitcher.h"
#include "support/EngineFixture.h"

#include <string>
#include <vector>

namespace halvorin {
namespace {

using platform::EventType;
namespace flag = platform::modifierFlag;

// A flags event carries the whole set of modifiers held at that moment, so letting go of Control
// is an event without its bit, not an event of its own kind.
constexpr std::uint64_t kCtrl = flag::kControl, kShift = flag::kShift, kCaps = flag::kCapsLock;

// One thing the user does at a time on the virtual clock.
struct Step {
    enum Kind { flags, key, click, rightClick, middleClick, scroll } kind;
    // Seconds on the virtual clock from the start of the test, not since the previous step.
    double at;
    std::uint64_t modifiers = 0; // for flags: what is held from then on
};
Step press(double at, std::uint64_t also = 0) { return {Step::flags, at, kCtrl | also}; }
// Does for any change that leaves Control up, not just its release: release(0.15, kCaps) is Caps
// Lock coming on between two taps.
Step release(double at, std::uint64_t still = 0) { return {Step::flags, at, still}; }

struct TapCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<double> doubleTapsAt; // when onDoubleTap ran
};

// Lets the test framework print a failing case by its name instead of by the bytes of the struct.
std::ostream& operator<<(std::ostream& out, const TapCase& c) { return out << c.name; }

// Plays each row's steps against a started detector and notes the clock at every callback. The
// table can thus tell not only whether a double tap was recognised but on which release.
class DoubleTapTimings : public test::EngineFixture, public ::testing::WithParamInterface<TapCase> {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        addStandardScreen();
        detector.onDoubleTap = [this] { taps.push_back(desktop.mainQueue().now()); };
        detector.start();
    }
    sim::SimInput& input() { return desktop.input(); }

    DoubleTapControl detector;
    std::vector<double> taps;
};

TEST_P(DoubleTapTimings, RecognisesTwoShortTapsOfControlAloneCloseTogether) {
    for (const Step& step : GetParam().steps) {
        // Steps carry absolute times, so the clock moves on by the difference between the step's
        // time and now.
        advance(step.at - desktop.mainQueue().now());
        // The timings test the limits exactly: the clock must be on them.
        ASSERT_EQ(desktop.mainQueue().now(), step.at);
        switch (step.kind) {
        case Step::flags: input().postFlags(step.modifiers); break;
        case Step::key: input().postKey(EventType::keyDown, 0); break;
        case Step::click: input().postMouse(EventType::leftMouseDown, {300, 300}); break;
        case Step::rightClick: input().postMouse(EventType::rightMouseDown, {300, 300}); break;
        case Step::middleClick: input().postMouse(EventType::otherMouseDown, {300, 300}); break;
        case Step::scroll: input().postMouse(EventType::scrollWheel, {300, 300}); break;
        }
    }
    // Comparing times and not a count also catches a callback that comes late: it has to run at
    // the very moment of the second release.
    EXPECT_EQ(taps, GetParam().doubleTapsAt);
}

// Two limits, both inclusive: a tap may be held for 0.3 s, and the releases may be 0.4 s apart.
// Releases at 0.1 and 0.5 make a pair; at 0.1 and 0.51 they do not, but the second tap then counts
// as a first one, and the release at 0.7, only 0.19 s later, completes it. After a recognised pair
// nothing carries over: of four quick taps the second and the fourth report, at 0.3 and 0.7. Caps
// Lock that stays on is ignored, while a change of it between the taps breaks the pair.
INSTANTIATE_TEST_SUITE_P(
    Table, DoubleTapTimings,
    ::testing::Values(
        TapCase{"two quick taps", {press(0), release(0.1), press(0.2), release(0.3)}, {0.3}},
        TapCase{"held 0.3 s exactly", {press(0), release(0.3), press(0.4), release(0.5)}, {0.5}},
        // The long tap clears the pair; the next quick tap is a new first tap.
        TapCase{"held 0.31 s, then two quick taps",
                {press(0), release(0.31), press(0.4), release(0.5), press(0.6), release(0.7)},
                {0.7}},
        TapCase{"second tap held 0.31 s", {press(0), release(0.1), press(0.2), release(0.51)}, {}},
        TapCase{"releases 0.4 s apart", {press(0), release(0.1), press(0.25), release(0.5)}, {0.5}},
        // Too late: the second tap opens the next pair.
        TapCase{"releases 0.41 s apart, then a quick tap",
                {press(0), release(0.1), press(0.3), release(0.51), press(0.6), release(0.7)},
                {0.7}},
        TapCase{"a third quick tap starts a fresh pair",
                {press(0), release(0.1), press(0.2), release(0.3), press(0.4), release(0.5), press(0.6), release(0.7)},
                {0.3, 0.7}},
        TapCase{"another key between", {press(0), release(0.1), {Step::key, 0.15}, press(0.2), release(0.3)}, {}},
        TapCase{"a click between", {press(0), release(0.1), {Step::click, 0.15}, press(0.2), release(0.3)}, {}},
        TapCase{
            "a right click between", {press(0), release(0.1), {Step::rightClick, 0.15}, press(0.2), release(0.3)}, {}},
        TapCase{"a middle click between",
                {press(0), release(0.1), {Step::middleClick, 0.15}, press(0.2), release(0.3)},
                {}},
        TapCase{"a scroll between", {press(0), release(0.1), {Step::scroll, 0.15}, press(0.2), release(0.3)}, {}},
        TapCase{"Caps Lock on all along",
                {press(0, kCaps), release(0.1, kCaps), press(0.2, kCaps), release(0.3, kCaps)},
                {0.3}},
        TapCase{"Caps Lock pressed between",
                {press(0), release(0.1), release(0.15, kCaps), press(0.2, kCaps), release(0.3, kCaps)},
                {}},
        // Shift, then Control, Control up, Shift up: the release of Control
        // leaves Shift held, which is no tap.
        TapCase{"Control+Shift between",
                {press(0), release(0.1), release(0.12, kShift), press(0.14, kShift), release(0.16, kShift),
                 release(0.18), press(0.2), release(0.3)},
                {}},
        TapCase{"Control held with Shift on the second tap",
                {press(0), release(0.1), press(0.2), press(0.25, kShift), release(0.3)},
                {}}),
    [](const ::testing::TestParamInfo<TapCase>& info) {
        std::string name;
        // Test names may hold only letters, digits and underscores: "two quick taps" becomes
        // "two_quick_taps". The cast is needed because isalnum is undefined for negative char
        // values.
        for (char c : std::string(info.param.name)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

// The detector is not started in SetUp, because these tests are about what happens before a start,
// after a stop and when it is destroyed.
class DoubleTapControlTest : public test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        addStandardScreen();
        detector.onDoubleTap = [this] { ++count; };
    }
    sim::SimInput& input() { return desktop.input(); }
    // Control is held for 0.05 s twice, with the releases 0.15 s apart, well inside both limits.
    void doubleTap() {
        input().postFlags(kCtrl);
        advance(0.05);
        input().postFlags(0);
        advance(0.1);
        input().postFlags(kCtrl);
        advance(0.05);
        input().postFlags(0);
        // Longer than a pair may take, so the taps of one call never pair with those of the next.
        advance(1);
    }

    DoubleTapControl detector;
    int count = 0;
};

TEST_F(DoubleTapControlTest, HearsTapsWhereverTheKeyboardIsAndStopsCleanly) {
    EXPECT_FALSE(detector.isRunning());
    doubleTap();
    EXPECT_EQ(count, 0) << "not started";

    detector.start();
    detector.start();
    EXPECT_TRUE(detector.isRunning());
    EXPECT_EQ(input().monitorCount(), 3u) << "a second start keeps the first one's monitors";
    doubleTap();
    EXPECT_EQ(count, 1) << "in another program's window";

    // Our own window has the keyboard (the picker's key tap, or our window
    // active): the changes reach the local monitor.
    auto tap = input().addKeyTap([](const platform::InputEvent&) { return false; });
    ASSERT_TRUE(tap);
    doubleTap();
    EXPECT_EQ(count, 2) << "while our key tap holds the keyboard";
    // Removed before the window is made active, so that each of the two ways to own the keyboard
    // is tried alone.
    input().removeTap(*tap);
    input().setOwnWindowActive(true);
    doubleTap();
    EXPECT_EQ(count, 3) << "while our window is active";
    input().setOwnWindowActive(false);

    // A tap in progress is forgotten at stop.
    input().postFlags(kCtrl);
    advance(0.05);
    input().postFlags(0);
    // The first tap has to be on record here, or its absence after the stop would prove nothing.
    EXPECT_TRUE(detector.lastTapAt());
    detector.stop();
    EXPECT_FALSE(detector.lastTapAt());
    EXPECT_FALSE(detector.pressedAt());
    EXPECT_EQ(input().monitorCount(), 0u);
    doubleTap();
    EXPECT_EQ(count, 3) << "stopped";
}

TEST_F(DoubleTapControlTest, TheCallbackMayStopTheDetectorAndItsMonitorsGoWithIt) {
    // Replaces the counting callback from SetUp. The stop comes from inside the detector's own
    // handling of the second release, so its monitors go while one of them is delivering an event.
    detector.onDoubleTap = [this] {
        ++count;
        detector.stop();
    };
    detector.start();
    doubleTap();
    EXPECT_EQ(count, 1);
    EXPECT_EQ(input().monitorCount(), 0u);
    {
        // A detector in its own scope, destroyed while running and without a call to stop().
        DoubleTapControl gone;
        gone.start();
        EXPECT_EQ(input().monitorCount(), 3u);
    }
    EXPECT_EQ(input().monitorCount(), 0u) << "destroyed, it gives its monitors back";
}

} // namespace
} // namespace halvorin
