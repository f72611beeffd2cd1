// The platform contract: the same questions asked of the simulated desktop
// and of X11 under openbox and xfwm4 must get the same answers, so that
// every logic test run on the simulated desktop holds on a real one.
#include "core/KeyCodes.h"
#include "core/KeyPress.h"
#include "e2e/contract/Stage.h"
#include "engine/AXWindow.h"
#include "engine/HotKeyCenter.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace halvorin::contract {

// The result becomes the last part of the generated test names below. GoogleTest accepts letters,
// digits and underscores there and wants the names to differ, so a new backend needs a case here
// with a name of that kind.
std::string nameOf(Backend backend) {
    switch (backend) {
    case Backend::sim: return "sim";
    case Backend::openbox: return "openbox";
    case Backend::xfwm4: return "xfwm4";
    }
    // Reached for a value outside the three cases. GoogleTest would refuse this as a test name, so
    // a forgotten case shows when the tests are registered.
    return "?";
}

namespace {

using platform::AXElement;
using platform::AXError;
using platform::AXValue;
namespace ax = platform::ax;

// Runs the same test bodies once per backend. SetUp picks the stage for the parameter and begins
// it, the test opens windows through the stage and questions them through
// platform::accessibility(), and TearDown ends the stage. Expectations thus compare two
// independent views: what the platform reports and what the stage says the desktop shows.
class PlatformContract : public ::testing::TestWithParam<Backend> {
protected:
    // One X server per window manager for the whole process: starting one
    // costs far more than any test here.
    static Stage& stageFor(Backend backend) {
        // The simulated desktop is built afresh for each test, replacing the one before it, so no
        // simulated state carries over. The X11 stages below are kept and reused, and depend on
        // begin() and end() between tests.
        if (backend == Backend::sim) {
            s_sim = makeSimStage();
            return *s_sim;
        }
        auto& shared = s_x11[backend];
        // The map entry is created empty before the stage is made. If makeX11Stage throws, the
        // entry stays null and the next test for that backend tries again.
        if (!shared) shared = makeX11Stage(backend);
        return *shared;
    }
    // The stages are static, so they would otherwise live until the process exits. Dropping them
    // here ends them while the test run is still in order.
    static void TearDownTestSuite() {
        s_x11.clear();
        s_sim.reset();
    }

    void SetUp() override {
        // An exception is turned into a fatal failure with its reason. GoogleTest then skips the
        // test body, which would otherwise use a null stage.
        try {
            stage = &stageFor(GetParam());
        } catch (const std::exception& e) {
            GTEST_FAIL() << "the desktop did not start: " << e.what();
        }
        stage->begin();
    }
    void TearDown() override {
        // The pointer is still null when stageFor threw, and then there is nothing to end.
        // GoogleTest calls TearDown even after SetUp has failed.
        if (stage) stage->end();
    }

    AXError read(const AXElement& e, std::string_view attribute, AXValue& out) {
        return platform::accessibility().copyAttributeValue(e, attribute, out);
    }
    AXError write(const AXElement& e, std::string_view attribute, const AXValue& value) {
        return platform::accessibility().setAttributeValue(e, attribute, value);
    }
    // The frame the platform reads; nothing when a read fails.
    std::optional<Rect> frameOf(const AXElement& e) {
        AXValue position, size;
        // The second read is skipped when the first fails. Both must succeed before std::get
        // below, which throws when the value holds another type.
        if (read(e, ax::kPosition, position) != AXError::success || read(e, ax::kSize, size) != AXError::success)
            return std::nullopt;
        return Rect(std::get<Point>(position), std::get<Size>(size));
    }
    // A failed read counts as false, so a false answer alone does not prove that the attribute was
    // read.
    bool flag(const AXElement& e, std::string_view attribute) {
        AXValue value;
        return read(e, attribute, value) == AXError::success && std::get<bool>(value);
    }

    Stage* stage = nullptr;

private:
    static inline std::unique_ptr<Stage> s_sim;
    static inline std::map<Backend, std::unique_ptr<Stage>> s_x11;
};

TEST_P(PlatformContract, AVanishedWindowAnswersEveryMessageWithTheInvalidElementError) {
    const AXElement window = stage->openWindow({Rect(200, 150, 400, 300)});
    // Proves that the window could be read while it lived, so the errors below come from its
    // vanishing and not from a window that never answered.
    ASSERT_TRUE(frameOf(window));
    stage->vanish(window);

    struct Case {
        const char* what;
        std::function<AXError(AXValue&)> call;
    };
    // The inner lambda copies the attribute because the parameter is gone by the time the case
    // runs. The window is captured by reference and outlives the table.
    auto reading = [&](std::string_view attribute) {
        return [&, attribute](AXValue& out) { return read(window, attribute, out); };
    };
    // The value is copied for the same reason. The unused out parameter gives reads and writes one
    // signature, so a single loop can run both.
    auto writing = [&](std::string_view attribute, AXValue value) {
        return [&, attribute, value](AXValue&) { return write(window, attribute, value); };
    };
    const Case cases[] = {
        {"read the position", reading(ax::kPosition)},
        {"read the size", reading(ax::kSize)},
        {"read the title", reading(ax::kTitle)},
        {"read the role", reading(ax::kRole)},
        {"read the subrole", reading(ax::kSubrole)},
        {"read minimised", reading(ax::kMinimized)},
        {"read full screen", reading(ax::kFullScreen)},
        {"write the position", writing(ax::kPosition, Point{10, 10})},
        {"write the size", writing(ax::kSize, Size{300, 200})},
        {"write minimised", writing(ax::kMinimized, true)},
        {"write full screen", writing(ax::kFullScreen, true)},
        {"ask whether the size is settable",
         [&](AXValue&) {
             bool settable = true;
             return platform::accessibility().isAttributeSettable(window, ax::kSize, settable);
         }},
        {"raise", [&](AXValue&) { return platform::accessibility().performAction(window, ax::kRaise); }},
        {"observe",
         [&](AXValue&) {
             // The observer is made for the process, not the window, so creating it may succeed
             // after the window is gone. The expected error must come from addNotification; a null
             // observer returns failure instead, which fails the case.
             auto observer = platform::accessibility().createObserver(window.pid, [](auto&, auto&) {});
             return observer ? observer->addNotification(window, ax::kUIElementDestroyed) : AXError::failure;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A failed read leaves what the caller had.
        AXValue out = std::string("untouched");
        EXPECT_EQ(c.call(out), AXError::invalidUIElement);
        EXPECT_EQ(out, AXValue(std::string("untouched")));
    }
}

TEST_P(PlatformContract, AFrameWrittenReadsBackAtOnce) {
    const AXElement window = stage->openWindow({Rect(200, 150, 400, 300)});
    // The frames cover edges as well as odd sizes. The second spans 800 to 1600 across and 500 to
    // 1000 down, the bottom right quarter of a 1600 by 1000 area, so an offset of one pixel in
    // either direction shows.
    const Rect frames[] = {Rect(0, 0, 800, 1000), Rect(800, 500, 800, 500), Rect(123, 77, 531, 389),
                           Rect(0, 0, 1600, 1000), Rect(1000, 600, 300, 200)};
    for (const Rect& frame : frames) {
        SCOPED_TRACE(::testing::Message() << "frame " << frame);
        // A refused write ends the test, since comparing frames after it would say nothing.
        // Position and size are two separate writes, so the frame is complete only after the
        // second.
        ASSERT_EQ(write(window, ax::kPosition, frame.origin), AXError::success);
        ASSERT_EQ(write(window, ax::kSize, frame.size), AXError::success);
        // No waiting: a write returns once the desktop has applied it.
        EXPECT_EQ(frameOf(window), frame);
        // Asks the stage as well, so a platform that merely echoes back what was written does not
        // pass.
        EXPECT_EQ(stage->shownFrame(window), frame);
    }
}

TEST_P(PlatformContract, ASizeTheWindowRefusesReadsBackAsTheSizeItTook) {
    struct Case {
        const char* what;
        WindowSpec spec;
        Size asked;    // the client's
        Size expected; // the client's, where the window manager holds it to the hints
    };
    // Sizes here are without decorations. For "between increments", counting from the minimum of
    // 100 by 100, a width of 255 holds 15 whole steps of 10, giving 250, and a height of 247 holds
    // 7 steps of 20, giving 240. The last case is already on a step (100 + 20 * 10 and 100 + 10 *
    // 20), so it stays 300 by 300 either way.
    const Case cases[] = {
        {"below the minimum", {Rect(100, 100, 500, 400), Size{400, 300}}, Size{200, 100}, Size{400, 300}},
        {"below the minimum width only", {Rect(100, 100, 500, 400), Size{400, 300}}, Size{250, 500}, Size{400, 500}},
        {"between increments",
         {Rect(100, 100, 300, 300), Size{100, 100}, Size{10, 20}},
         Size{255, 247},
         Size{250, 240}},
        {"on an increment", {Rect(100, 100, 300, 300), Size{100, 100}, Size{10, 20}}, Size{300, 300}, Size{300, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const AXElement window = stage->openWindow(c.spec);
        const Size decorations = stage->decorations(window);
        // The platform's size includes the decorations, while hints apply to the client. With
        // decorations of 2 by 20, asking for a 200 by 100 client means writing 202 by 120.
        const Size asked{c.asked.width + decorations.width, c.asked.height + decorations.height};
        // Window managers may ignore increments, and the stage says whether this one does. An
        // increment width of 0 means that the case tests the minimum alone, which is expected to
        // hold on all backends.
        const bool held = c.spec.increments.width == 0 || stage->honoursIncrements();
        // Where increments are ignored, only the minimum still limits the size: asking for 255 by
        // 247 with a minimum of 100 by 100 then gives exactly 255 by 247.
        const Size client = held ? c.expected
                                 : Size{std::max(c.asked.width, c.spec.minimum.width),
                                        std::max(c.asked.height, c.spec.minimum.height)};
        const Rect expected(c.spec.frame.origin,
                            Size{client.width + decorations.width, client.height + decorations.height});

        // Success is expected even where the size is adjusted. A caller learns the size the window
        // took by reading it back, not from the error.
        EXPECT_EQ(write(window, ax::kSize, asked), AXError::success);
        EXPECT_TRUE(stage->eventually([&] { return stage->shownFrame(window) == expected; }))
            << "the desktop shows " << stage->shownFrame(window).value_or(Rect()) << ", expected " << expected;
        EXPECT_EQ(frameOf(window), stage->shownFrame(window)) << "the platform reads what the desktop shows";
        // Closes the window before the next case opens its own, so the cases do not share the
        // screen.
        stage->vanish(window);
    }
}

TEST_P(PlatformContract, MinimisingAndFullScreenReadBackAndObserversHearEachChange) {
    const Rect start(300, 200, 500, 400);
    const AXElement window = stage->openWindow({start});
    // Lets the opening of the window finish before anything is counted, because the checks below
    // compare exact numbers of notifications.
    stage->settle();
    // Declared before the observer, whose callback holds a reference to it, so it is destroyed
    // after the observer.
    std::vector<std::string> heard;
    auto observer = platform::accessibility().createObserver(
        window.pid, [&heard](const AXElement&, const std::string& notification) { heard.push_back(notification); });
    ASSERT_NE(observer, nullptr);
    for (auto n : {ax::kWindowMiniaturized, ax::kWindowDeminiaturized, ax::kUIElementDestroyed})
        ASSERT_EQ(observer->addNotification(window, n), AXError::success);

    EXPECT_FALSE(flag(window, ax::kMinimized));
    EXPECT_EQ(write(window, ax::kMinimized, true), AXError::success);
    // The attribute and the notification may arrive in either order, so both are waited for
    // together. The count must be exactly 1: a duplicate notification would make the wait fail.
    EXPECT_TRUE(stage->eventually([&] { return flag(window, ax::kMinimized) && heard.size() == 1; }));
    EXPECT_EQ(write(window, ax::kMinimized, false), AXError::success);
    EXPECT_TRUE(stage->eventually([&] { return !flag(window, ax::kMinimized) && heard.size() == 2; }));
    EXPECT_TRUE(stage->eventually([&] { return frameOf(window) == start; })) << "back where it was";

    // Full screen covers the whole monitor and gives the frame back after.
    EXPECT_EQ(write(window, ax::kFullScreen, true), AXError::success);
    // The observer was not registered for full-screen changes, so the count of notifications stays
    // at 2 through this part and reaches 3 when the window vanishes.
    EXPECT_TRUE(stage->eventually([&] { return flag(window, ax::kFullScreen) && frameOf(window) == kScreen; }))
        << "the frame is " << frameOf(window).value_or(Rect());
    EXPECT_EQ(write(window, ax::kFullScreen, false), AXError::success);
    EXPECT_TRUE(stage->eventually([&] { return !flag(window, ax::kFullScreen) && frameOf(window) == start; }))
        << "the frame is " << frameOf(window).value_or(Rect());

    stage->vanish(window);
    EXPECT_TRUE(stage->eventually([&] { return heard.size() == 3; }));
    // Compares the whole list, so the order is checked as well as the number.
    EXPECT_EQ(heard,
              (std::vector<std::string>{std::string(ax::kWindowMiniaturized), std::string(ax::kWindowDeminiaturized),
                                        std::string(ax::kUIElementDestroyed)}));
}

TEST_P(PlatformContract, AHotKeyAnotherProgramHoldsIsReportedByName) {
    namespace hk = platform::hotKeyModifier;
    // Takes Control+Option+G on behalf of another program before the center asks for it. The order
    // matters: the center's own registration has to be the one that comes too late.
    stage->holdElsewhere({keycode::kG, hk::kControl | hk::kOption, 'g'});
    auto& center = HotKeyCenter::shared();
    center.registerHotKey(Shortcut{keycode::kG, modifier::kControl | modifier::kOption, ""}, "Grid", [] {});
    center.registerHotKey(Shortcut{keycode::kJ, modifier::kControl | modifier::kOption, ""}, "Left Half", [] {});
    // The same key with Shift added is a different shortcut and must still register. Of the three,
    // two succeed and the failure list holds the name "Grid" alone.
    center.registerHotKey(Shortcut{keycode::kG, modifier::kControl | modifier::kOption | modifier::kShift, ""},
                          "Grid Twice", [] {});
    EXPECT_EQ(center.failures(), std::vector<std::string>{"Grid"});
    EXPECT_EQ(center.registeredCount(), 2u);
    // The center is shared by the whole process, so keys left registered here would carry over
    // into the next test. The checks above are non-fatal, so this line is reached even when one
    // fails.
    center.unregisterAll();
}

TEST_P(PlatformContract, TheWindowUnderAPointPassesThroughDocksAndTheDesktop) {
    // A desktop window fills the screen, so even the bare desktop has a window under the point,
    // and the lookup has to recognise and skip it.
    stage->openDesktopWindow(kScreen);
    const AXElement window = stage->openWindow({Rect(400, 300, 500, 400)});
    // A dock over the window's left edge, reaching out beyond it.
    stage->openDock(Rect(200, 500, 400, 60));
    stage->settle();

    struct Case {
        const char* where;
        Point point;
        bool onWindow;
    };
    // The window spans 400 to 900 across and 300 to 700 down, the dock 200 to 600 and 500 to 560.
    // Thus (450, 530) lies in both, and (250, 530) in the dock but left of the window.
    const Case cases[] = {
        {"inside the window", {700, 400}, true},
        {"where the dock covers the window", {450, 530}, true},
        {"where the dock covers only the desktop", {250, 530}, false},
        {"on the bare desktop", {100, 100}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        AXElement hit;
        const AXError error = platform::accessibility().elementAtPosition(
            platform::accessibility().systemWide(), static_cast<float>(c.point.x), static_cast<float>(c.point.y), hit);
        if (c.onWindow) {
            EXPECT_EQ(error, AXError::success);
            EXPECT_EQ(hit, window);
            // The engine's lookup must agree with the platform's: the same element on a hit, and a
            // null pointer where the platform answers noValue.
            AXWindowRef found = AXWindow::at(c.point);
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->element(), window);
        } else {
            EXPECT_EQ(error, AXError::noValue);
            EXPECT_EQ(AXWindow::at(c.point), nullptr);
        }
    }
}

// Registers each test above once per backend, with the backend's name ending the test's name, so
// one desktop can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Desktops, PlatformContract, ::testing::Values(Backend::sim, Backend::openbox, Backend::xfwm4),
                         [](const ::testing::TestParamInfo<Backend>& info) { return nameOf(info.param); });

} // namespace
} // namespace halvorin::contract
