// The simulated pointer tap: which presses it is asked about, and where the
// events of a gesture go when it takes the press and when it lets it pass.
#include <gtest/gtest.h>

#include "support/SimDesktopFixture.h"

#include <string>
#include <vector>

namespace halvorin::sim {
namespace {

using platform::EventType;
using platform::maskOf;
namespace flag = platform::modifierFlag;

// Posts mouse events through the simulated input and checks who receives them. The fixture keeps a
// global monitor for left and right button events, and each test adds a button tap for
// Control+Command; both write event names into their own lists. The tap answers with the shared
// flag take, and post() hands back the result: true when the tap kept the event, false when it
// went on to the monitors. A test therefore adds the tap, sets the modifier flags, and only then
// posts the press that decides the gesture.
constexpr std::uint64_t kControlCommand = flag::kControl | flag::kCommand;

std::string nameOf(EventType type) {
    switch (type) {
    case EventType::leftMouseDown: return "left down";
    case EventType::leftMouseUp: return "left up";
    case EventType::leftMouseDragged: return "left drag";
    case EventType::rightMouseDown: return "right down";
    case EventType::rightMouseUp: return "right up";
    case EventType::rightMouseDragged: return "right drag";
    default: return "other";
    }
}

class SimPointerTapTest : public test::SimDesktopFixture {
protected:
    // The base fixture is set up first because the monitor is registered on its desktop. The
    // monitor is in place before a test body runs, while the tap is left to the test, so that
    // refusal can be tested too.
    void SetUp() override {
        SimDesktopFixture::SetUp();
        const platform::EventMask mouse = maskOf(EventType::leftMouseDown) | maskOf(EventType::leftMouseUp) |
                                          maskOf(EventType::leftMouseDragged) | maskOf(EventType::rightMouseDown) |
                                          maskOf(EventType::rightMouseUp) | maskOf(EventType::rightMouseDragged);
        // The monitor's callback returns nothing, so it can only observe; whether an event reaches
        // it depends on the tap alone.
        desktop.input().addGlobalMonitor(mouse,
                                         [this](const platform::InputEvent& e) { monitors.push_back(nameOf(e.type)); });
    }
    // Goes through the platform interface instead of the simulated class. The result is empty when
    // the tap is refused, which is why the tests wrap it in ASSERT_TRUE or EXPECT_FALSE. Most
    // tests drop the token, and the tap stays registered all the same.
    std::optional<platform::MonitorToken> addTap() {
        return platform::current().pointerTap().addButtonTap(kControlCommand, [this](const platform::InputEvent& e) {
            // The name is recorded before the answer is given, so a press the tap declines still
            // leaves an entry. That is how a test tells "asked and declined" from "not asked".
            tapped.push_back(nameOf(e.type));
            return take;
        });
    }
    bool post(EventType type, Point at = {100, 100}) { return desktop.input().postMouse(type, at); }

    // Read at the moment of each event through the captured this, so a test may change it after
    // the tap was added.
    bool take = true;
    std::vector<std::string> tapped, monitors;
};

TEST_F(SimPointerTapTest, OnlyPressesWithExactlyTheCombinationAreOffered) {
    ASSERT_TRUE(addTap());
    struct Case {
        const char* name;
        std::uint64_t flags;
        bool offered;
    };
    // Caps Lock is ignored when the flags are compared, while Shift or Option on top of the
    // combination rules the press out, and so does a part of it such as Control alone.
    const Case cases[] = {
        {"Control+Command", kControlCommand, true},
        {"with Caps Lock", kControlCommand | flag::kCapsLock, true},
        {"with Shift", kControlCommand | flag::kShift, false},
        {"with Option", kControlCommand | flag::kOption, false},
        {"Control alone", flag::kControl, false},
        {"none", 0, false},
    };
    // With the tap declining, the monitors see the same two events in each case, and only the
    // tapped list shows whether the tap was asked.
    take = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tapped.clear();
        monitors.clear();
        desktop.input().setModifierFlags(c.flags);
        EXPECT_FALSE(post(EventType::rightMouseDown));
        EXPECT_FALSE(post(EventType::rightMouseUp));
        // Even in an offered case the list holds the press alone: once it is declined, its release
        // is not offered.
        EXPECT_EQ(tapped, c.offered ? std::vector<std::string>{"right down"} : std::vector<std::string>{});
        EXPECT_EQ(monitors, (std::vector<std::string>{"right down", "right up"})) << "let through";
    }
    // Two of the six cases are offered and then declined, and those two are counted. The four
    // presses that were not offered add nothing.
    EXPECT_EQ(desktop.pointerTap().replayed(), 2);
}

TEST_F(SimPointerTapTest, ATakenGestureIsTheTapsAloneUntilTheLastButtonIsUp) {
    ASSERT_TRUE(addTap());
    desktop.input().setModifierFlags(kControlCommand);
    EXPECT_TRUE(post(EventType::leftMouseDown));
    EXPECT_TRUE(desktop.pointerTap().holdsGesture());
    // The keys may go; the gesture stays the tap's.
    desktop.input().setModifierFlags(0);
    EXPECT_TRUE(post(EventType::leftMouseDragged, {120, 130}));
    // Taken although no modifier is held any more: while a gesture is held, a further button joins
    // it without a new check of the combination.
    EXPECT_TRUE(post(EventType::rightMouseDown));
    // The button that began the gesture is up, but the gesture lasts as long as some button is
    // down, so the right release below is still the tap's.
    EXPECT_TRUE(post(EventType::leftMouseUp));
    EXPECT_TRUE(desktop.pointerTap().holdsGesture()) << "the right button is still down";
    EXPECT_TRUE(post(EventType::rightMouseUp));
    EXPECT_FALSE(desktop.pointerTap().holdsGesture());
    EXPECT_EQ(tapped, (std::vector<std::string>{"left down", "left drag", "right down", "left up", "right up"}));
    EXPECT_TRUE(monitors.empty()) << "the monitors saw none of it";

    // An ordinary click afterwards is the windows' again.
    tapped.clear();
    // The flags are still 0 and take is still true, so this press passes because it is not
    // offered, not because the tap declines it.
    EXPECT_FALSE(post(EventType::leftMouseDown));
    EXPECT_FALSE(post(EventType::leftMouseUp));
    EXPECT_TRUE(tapped.empty());
    EXPECT_EQ(monitors, (std::vector<std::string>{"left down", "left up"}));
}

TEST_F(SimPointerTapTest, APressLetThroughLeavesTheGestureToTheWindows) {
    ASSERT_TRUE(addTap());
    take = false;
    desktop.input().setModifierFlags(kControlCommand);
    EXPECT_FALSE(post(EventType::leftMouseDown));
    EXPECT_FALSE(desktop.pointerTap().holdsGesture());
    // The keys are still held here. The decision made at the press stands for the whole gesture,
    // so the drag and the release pass without the tap being asked.
    EXPECT_FALSE(post(EventType::leftMouseDragged));
    EXPECT_FALSE(post(EventType::leftMouseUp));
    EXPECT_EQ(tapped, std::vector<std::string>{"left down"});
    EXPECT_EQ(monitors, (std::vector<std::string>{"left down", "left drag", "left up"}));
}

TEST_F(SimPointerTapTest, RefusedTapsAndATapRemovedDuringItsGesture) {
    auto& tap = desktop.pointerTap();
    tap.refuseTaps(true);
    EXPECT_FALSE(addTap()) << "another program holds the combination";
    tap.refuseTaps(false);
    auto token = addTap();
    ASSERT_TRUE(token);
    // The first tap stays registered, as the gesture below shows; the second request is turned
    // away and does not replace it.
    EXPECT_FALSE(addTap()) << "one tap at a time";

    desktop.input().setModifierFlags(kControlCommand);
    EXPECT_TRUE(post(EventType::leftMouseDown));
    // Removed between press and release, while the left button is still down. The held gesture
    // must end with the tap, or the release would go to a callback that is no longer registered.
    tap.removeButtonTap(*token);
    EXPECT_FALSE(tap.holdsGesture());
    EXPECT_FALSE(post(EventType::leftMouseUp)) << "the rest of the gesture goes to the windows";
    // Only the release shows up. The press was taken while the tap existed and is not handed to
    // the monitors afterwards.
    EXPECT_EQ(monitors, std::vector<std::string>{"left up"});
    tap.removeButtonTap(*token); // unknown now: ignored
    EXPECT_TRUE(addTap()) << "free again";
}

} // namespace
} // namespace halvorin::sim
