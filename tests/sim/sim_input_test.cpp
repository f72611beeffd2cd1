// The simulated input: which monitors and taps a scripted event reaches, and in what order.
#include <gtest/gtest.h>

#include "support/SimDesktopFixture.h"

#include "platform/HoverThrottle.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace halvorin::sim {
namespace {

using platform::EventType;
using platform::maskOf;

// Posts scripted mouse and key events and records who hears them, in what order and with what
// data. Global monitors stand for input going to other programs, local ones for input to the
// program's own windows, and key taps come before both and may stop a key. Which side hears an
// event depends on state set beforehand: an active own window or a key tap for keys, the pointer
// over an own window for mouse events. Hover monitors add a time limit, so those tests also move
// the clock.
class SimInputTest : public test::SimDesktopFixture {
protected:
    SimInput& input() { return desktop.input(); }
    std::vector<std::string> heard;
};

TEST_F(SimInputTest, TheDesktopOffersItsInputAndEventsReachMonitorsByMask) {
    EXPECT_EQ(&platform::current().input(), &desktop.input());
    const auto drags = maskOf(EventType::leftMouseDown) | maskOf(EventType::leftMouseUp) |
                       maskOf(EventType::leftMouseDragged);
    // A mask has one bit for each event type, at the position of the type's number: down is 1, up
    // is 2 and dragged is 6, so 2 + 4 + 64 = 70 = 0x46.
    EXPECT_EQ(drags, 0x46u);
    input().addGlobalMonitor(drags, [this](const platform::InputEvent& e) {
        heard.push_back("drag " + std::to_string(static_cast<int>(e.type)));
    });
    input().addGlobalMonitor(
        maskOf(EventType::mouseMoved) | maskOf(EventType::leftMouseDown),
        [this](const platform::InputEvent& e) { heard.push_back("move " + std::to_string(static_cast<int>(e.type))); });
    // The flags and the clock are set before any event is posted; postMouse() is given neither and
    // has to fill both in from the desktop.
    input().setModifierFlags(platform::modifierFlag::kControl);
    advance(2.5);

    platform::InputEvent seen;
    input().addGlobalMonitor(maskOf(EventType::leftMouseDragged), [&](const platform::InputEvent& e) { seen = e; });
    input().postMouse(EventType::leftMouseDown, {10, 20});
    input().postMouse(EventType::mouseMoved, {11, 21});
    input().postMouse(EventType::rightMouseDown, {12, 22});
    input().postMouse(EventType::leftMouseDragged, {13, 23});
    // The press matches both masks and is heard twice, in the order the monitors were added. The
    // move and the drag match one recording monitor each, and the right button none.
    EXPECT_EQ(heard, (std::vector<std::string>{"drag 1", "move 1", "move 5", "drag 6"})) << "oldest monitor first";
    EXPECT_EQ(input().mouseLocation(), (Point{13, 23})) << "a scripted mouse event moves the pointer";
    EXPECT_EQ(seen.location, (Point{13, 23}));
    EXPECT_EQ(seen.timestamp, 2.5);
    EXPECT_EQ(seen.modifierFlags, platform::modifierFlag::kControl);

    // A raw event is delivered as given; the pointer stays where it was put.
    input().setMouseLocation({500, 500});
    platform::InputEvent up;
    up.type = EventType::leftMouseUp;
    up.location = {1, 1};
    // Its location of {1, 1} must not reach mouseLocation(), unlike that of an event sent through
    // postMouse().
    input().post(up);
    EXPECT_EQ(heard.back(), "drag 2");
    EXPECT_EQ(input().mouseLocation(), (Point{500, 500}));
}

TEST_F(SimInputTest, MonitorsRemovedOrAddedDuringADeliveryTakeEffectFromTheNextEvent) {
    // Declared ahead of the first monitor because that monitor's handler captures it by reference;
    // it gets its value before any event is posted.
    platform::MonitorToken second = 0;
    int secondCalls = 0, lateCalls = 0;
    std::vector<std::pair<platform::EventMask, bool>> changes;
    // Installed before the first monitor is added, so the record holds every addition and removal
    // of this test.
    input().onMonitorChange = [&](platform::EventMask mask, bool added) { changes.emplace_back(mask, added); };
    // The handler uses the token that this very call returns. That works because it is captured by
    // reference and first read when an event arrives, by which time the token has been assigned.
    platform::MonitorToken first = input().addGlobalMonitor(maskOf(EventType::leftMouseDown), [&](const auto&) {
        // The first handler removes itself and the second one, and adds another.
        input().removeMonitor(first);
        input().removeMonitor(second);
        input().addGlobalMonitor(maskOf(EventType::leftMouseDown), [&](const auto&) { ++lateCalls; });
    });
    second = input().addGlobalMonitor(maskOf(EventType::leftMouseDown), [&](const auto&) { ++secondCalls; });
    EXPECT_EQ(input().monitorCount(), 2u);
    input().postMouse(EventType::leftMouseDown, {});
    EXPECT_EQ(secondCalls, 0) << "removed before its turn";
    EXPECT_EQ(lateCalls, 0) << "added during the delivery";
    input().postMouse(EventType::leftMouseDown, {});
    EXPECT_EQ(lateCalls, 1);
    EXPECT_EQ(input().monitorMasks(), std::vector<platform::EventMask>{maskOf(EventType::leftMouseDown)});
    const auto down = maskOf(EventType::leftMouseDown);
    using Change = std::pair<platform::EventMask, bool>;
    // Two monitors added, both removed by the first handler, then the late one added: the order of
    // the calls, including those made in the middle of a delivery.
    EXPECT_EQ(changes, (std::vector<Change>{{down, true}, {down, true}, {down, false}, {down, false}, {down, true}}));
    // Must not be reported as a change either, so the count stays at 5.
    input().removeMonitor(12345); // unknown: ignored
    EXPECT_EQ(changes.size(), 5u);
}

TEST_F(SimInputTest, KeyTapsSeeKeysFirstAndMaySwallowThem) {
    std::vector<std::string> order;
    // A tap answers true to swallow the key. The token comes back as an optional, because adding a
    // tap can be refused.
    auto swallowA = input().addKeyTap([&](const platform::InputEvent& e) {
        order.push_back("tap1");
        return e.keyCode == 0; // swallows the A key
    });
    ASSERT_TRUE(swallowA);
    input().addKeyTap([&](const platform::InputEvent&) {
        order.push_back("tap2");
        return false;
    });
    // While a tap holds the keyboard, the keys it lets go on are ours.
    input().addLocalMonitor(maskOf(EventType::keyDown), [&](const auto&) { order.push_back("monitor"); });

    // postKey() returns whether a tap swallowed the key. Key 0 stops at the first tap, so neither
    // the second tap nor the monitor hears it; key 1 passes through both taps and on to the
    // monitor.
    EXPECT_TRUE(input().postKey(EventType::keyDown, 0));
    EXPECT_EQ(order, (std::vector<std::string>{"tap1"}));
    order.clear();
    EXPECT_FALSE(input().postKey(EventType::keyDown, 1));
    EXPECT_EQ(order, (std::vector<std::string>{"tap1", "tap2", "monitor"}));

    input().removeTap(*swallowA);
    order.clear();
    EXPECT_FALSE(input().postKey(EventType::keyDown, 0));
    EXPECT_EQ(order, (std::vector<std::string>{"tap2", "monitor"}));

    // Refusal applies to new taps: the second one, added earlier, is still there and makes the
    // count of 1.
    input().refuseKeyTaps(true);
    EXPECT_FALSE(input().addKeyTap([](const auto&) { return true; })) << "the keyboard is held elsewhere";
    EXPECT_EQ(input().tapCount(), 1u);
}

TEST_F(SimInputTest, EventsToOurOwnWindowsReachOnlyLocalMonitors) {
    const auto all = maskOf(EventType::flagsChanged) | maskOf(EventType::keyDown) | maskOf(EventType::leftMouseDown) |
                     maskOf(EventType::otherMouseDown) | maskOf(EventType::scrollWheel);
    std::vector<std::string> local, global;
    auto name = [](const platform::InputEvent& e) { return std::to_string(static_cast<int>(e.type)); };
    input().addGlobalMonitor(all, [&](const platform::InputEvent& e) { global.push_back(name(e)); });
    input().addLocalMonitor(all, [&](const platform::InputEvent& e) { local.push_back(name(e)); });
    // Posts two keyboard events and then three pointer events. The expected lists in the rows keep
    // this order, so a change here has to be made there as well.
    auto postAll = [&] {
        input().postFlags(platform::modifierFlag::kControl);
        input().postKey(EventType::keyDown, 0);
        input().postMouse(EventType::leftMouseDown, {});
        input().postMouse(EventType::otherMouseDown, {});
        input().postMouse(EventType::scrollWheel, {});
    };
    struct Row {
        const char* name;
        bool ownActive, overOwn, tap;
        std::vector<std::string> local, global;
    };
    // The numbers are the event types in the order posted: flags changed 12, key down 10, left
    // button 1, other button 25, scroll wheel 22.
    const std::vector<std::string> keys{"12", "10"}, pointer{"1", "25", "22"}, both{"12", "10", "1", "25", "22"};
    const Row rows[] = {
        {"another program's window", false, false, false, {}, both},
        {"our window active", true, false, false, keys, pointer},
        {"our key tap holds the keyboard", false, false, true, keys, pointer},
        {"pointer over our panel", false, true, false, pointer, keys},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        local.clear();
        global.clear();
        // Both states are set on each row, true or false, so that nothing from the row before
        // remains.
        input().setOwnWindowActive(row.ownActive);
        input().setPointerOverOwnWindow(row.overOwn);
        std::optional<platform::MonitorToken> tap;
        // Lets each key pass. It is there because merely having a tap sends the keys to the local
        // monitors; it is removed after posting so that the next row starts without one.
        if (row.tap) tap = input().addKeyTap([](const auto&) { return false; });
        postAll();
        if (tap) input().removeTap(*tap);
        EXPECT_EQ(local, row.local);
        EXPECT_EQ(global, row.global);
    }
    EXPECT_EQ(input().modifierFlags(), platform::modifierFlag::kControl) << "flags posted are the flags held";
}

TEST_F(SimInputTest, HoverHearsAMovingPointerAtMostOncePerIntervalAndWhereItComesToRest) {
    constexpr double kInterval = 0.06;
    std::vector<std::pair<double, Point>> seen;
    EXPECT_FALSE(input().hearsMotion()) << "no one hovers yet";
    const auto token = input().addHoverMonitor(kInterval, [&](const platform::InputEvent& e) {
        EXPECT_EQ(e.type, EventType::mouseMoved);
        seen.emplace_back(e.timestamp, e.location);
    });
    EXPECT_TRUE(input().hearsMotion()) << "it listens for the first motion";

    // A second of motion at 120 events a second, then the pointer rests.
    for (int i = 1; i <= 120; ++i) {
        // Events come about 8 ms apart and the interval is 60 ms, so roughly seven of them fall
        // between two reports. Each is posted before the clock moves, which puts the first at time
        // 0.
        input().postMouse(EventType::mouseMoved, {double(i), 100});
        advance(1.0 / 120);
    }
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), std::make_pair(0.0, Point{1, 100})) << "the first motion is reported at once";
    // Checks every neighbouring pair rather than the total, so two reports close together cannot
    // hide behind a longer gap elsewhere. The 1e-9 allows for rounding in the summed clock.
    for (std::size_t k = 1; k < seen.size(); ++k)
        EXPECT_GE(seen[k].first - seen[k - 1].first, kInterval - 1e-9) << "report " << k << " came too soon";
    EXPECT_FALSE(input().hearsMotion()) << "motion in between is not heard";
    // Two intervals leave room for one look that finds the last position and another that finds it
    // unchanged, after which listening starts again.
    advance(2 * kInterval);
    EXPECT_EQ(seen.back().second, (Point{120, 100})) << "the last report is where the pointer rests";
    EXPECT_TRUE(input().hearsMotion()) << "at rest it listens again";
    const std::size_t atRest = seen.size();
    advance(1);
    EXPECT_EQ(seen.size(), atRest) << "a resting pointer is not looked at";

    // A held button pauses hover: that motion belongs to the drag monitors.
    input().postMouse(EventType::leftMouseDown, {120, 100});
    input().postMouse(EventType::mouseMoved, {300, 300});
    // Long enough for a look to have come due, had the motion with the button down been taken up.
    advance(2 * kInterval);
    EXPECT_EQ(seen.size(), atRest);
    input().postMouse(EventType::leftMouseUp, {300, 300});

    // Removed, it neither listens nor looks, even with a look due.
    input().postMouse(EventType::mouseMoved, {310, 300});
    EXPECT_EQ(seen.back().second, (Point{310, 300}));
    // No time has passed since the report at {310, 300}, so the look that follows a report is
    // still to come when the monitor goes.
    input().removeMonitor(token);
    EXPECT_FALSE(input().hearsMotion());
    input().postMouse(EventType::mouseMoved, {400, 400});
    advance(1);
    EXPECT_EQ(seen.back().second, (Point{310, 300}));
}

// The desktop takes a moment to start sending motion once asked: a pointer
// that moves in that moment and then rests sends nothing, yet hover still
// reports where it rests.
TEST_F(SimInputTest, HoverReportsAPointerThatMovedWhileListeningWasStarting) {
    constexpr double kInterval = 0.06;
    Point pointer{10, 10};
    // Empty until the test arms it, so the first start of listening, within setInterval(), leaves
    // the pointer where it is.
    std::optional<Point> movesWhenListening;
    std::vector<Point> reported;
    // The throttle is driven directly here, through three callbacks: one switches listening on or
    // off, one reads the pointer and one receives the reports. The first lets the test move the
    // pointer at the very moment listening starts.
    platform::HoverThrottle throttle(desktop.mainQueue(), {[&](bool on) {
                                                               if (on && movesWhenListening)
                                                                   pointer = *std::exchange(movesWhenListening, {});
                                                           },
                                                           [&]() -> std::optional<Point> { return pointer; },
                                                           [&](Point p) { reported.push_back(p); }});
    throttle.setInterval(kInterval);
    ASSERT_TRUE(throttle.listening());

    // Stands for the first motion heard: it is reported at once with the pointer's place, and the
    // throttle then looks by the clock instead of listening.
    throttle.motion();
    EXPECT_EQ(reported, std::vector<Point>{(Point{10, 10})});
    // At the next look the pointer is where it was reported; as listening
    // starts again it moves onto the seam and stays there.
    movesWhenListening = Point{300, 40};
    // The look finds {10, 10} unchanged and starts listening, which moves the pointer to {300, 40}
    // without any motion being sent. The throttle has to read the pointer once more after
    // listening has begun, or this place would go unreported.
    advance(kInterval);
    EXPECT_EQ(reported.back(), (Point{300, 40})) << "the place it came to rest is reported";
    EXPECT_FALSE(throttle.listening()) << "it looks again rather than wait for motion";
    // The pointer no longer moves, as the armed move was used up the first time. The next look
    // finds it at the reported place, so listening starts again with no third report.
    advance(2 * kInterval);
    EXPECT_EQ(reported.size(), 2u) << "once";
    EXPECT_TRUE(throttle.listening()) << "at rest it listens";
}

} // namespace
} // namespace halvorin::sim
