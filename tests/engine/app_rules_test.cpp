// Launch rules on the simulated desktop: the stored dictionary, the windows
// placed during the first 8 s of a launch, and the re-check 0.8 s later.
#include "engine/AppRules.h"
#include "engine/WindowManager.h"
#include "support/EngineFixture.h"

#include <gmock/gmock.h>

namespace halvorin {
namespace {

using ::testing::HasSubstr;
using Rules = AppRules::Rules;

class AppRulesTest : public test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        addStandardScreen();
        set("animate", false);
    }
    // The desktop reports a new process with its first window.
    void launch(std::int32_t pid) {
        desktop.workspaceCenter().post(platform::notification::kDidLaunchApplication, {{"pid", std::to_string(pid)}});
    }
    static constexpr Rect kLeft{0, 25, 720, 875};
    static constexpr Rect kRight{720, 25, 720, 875};
    static constexpr Rect kStart{200, 200, 500, 300};
};

TEST_F(AppRulesTest, ReadingKeepsEveryWellFormedEntry) {
    struct Case {
        std::string what;
        std::optional<platform::DefaultsValue> stored;
        Rules expected;
    };
    const std::vector<Case> cases = {
        {"missing", std::nullopt, {}},
        {"not a dictionary", platform::DefaultsValue::array({"leftHalf"}), {}},
        {"a string", "leftHalf", {}},
        {"good entries",
         platform::DefaultsValue{{"a", "leftHalf"}, {"b", "almostMaximize"}},
         {{"a", WindowAction::leftHalf}, {"b", WindowAction::almostMaximize}}},
        // One value of the wrong kind or an unknown action costs only that
        // entry, so that the next edit cannot write back just itself.
        {"bad entries among good",
         platform::DefaultsValue{
             {"a", "leftHalf"}, {"b", 5}, {"c", "sideways"}, {"d", {"x"}}, {"e", "LeftHalf"}, {"f", "restore"}},
         {{"a", WindowAction::leftHalf}, {"f", WindowAction::restore}}},
    };
    for (const auto& c : cases) {
        if (c.stored) set(AppRules::key, *c.stored);
        else desktop.defaults().remove(AppRules::key);
        EXPECT_EQ(AppRules::shared().rules(), c.expected) << c.what;
    }
    // Reading never writes; writing stores the whole dictionary.
    EXPECT_EQ(*desktop.defaults().object(AppRules::key), cases.back().stored);
    auto rules = AppRules::shared().rules();
    rules["g"] = WindowAction::center;
    AppRules::shared().setRules(rules);
    EXPECT_EQ(*desktop.defaults().object(AppRules::key),
              (platform::DefaultsValue{{"a", "leftHalf"}, {"f", "restore"}, {"g", "center"}}));
    AppRules::shared().setRules({});
    EXPECT_EQ(*desktop.defaults().object(AppRules::key), platform::DefaultsValue::object());
}

TEST_F(AppRulesTest, WindowsOfTheFirstEightSecondsArePlacedOnceEach) {
    AppRules::shared().setRules({{"org.example.term", WindowAction::leftHalf}});
    AppRules::shared().start();
    AppRules::shared().start(); // again: still one placement per window
    addApp(201, "Term");
    auto& first = desktop.addWindow(201, kStart);
    auto& second = desktop.addWindow(201, Rect(400, 300, 500, 300));
    ::testing::internal::CaptureStderr();
    launch(201);
    EXPECT_EQ(first.frame, kLeft);
    // The second landing on the left again within the cycle window would
    // take two thirds; the window manager cycles per window, so it is a half.
    EXPECT_EQ(second.frame, kLeft);

    // The rule changes while the passes run: this launch keeps its action.
    AppRules::shared().setRules({{"org.example.term", WindowAction::rightHalf}});
    advance(4.9);
    auto& late = desktop.addWindow(201, kStart);
    advance(0.25);
    EXPECT_EQ(late.frame, kLeft);
    advance(2.8); // 7.95 s
    auto& last = desktop.addWindow(201, kStart);
    advance(0.05); // the pass at 8 s
    EXPECT_EQ(last.frame, kLeft);
    auto& tooLate = desktop.addWindow(201, kStart);
    advance(5);
    EXPECT_EQ(tooLate.frame, kStart);
    const std::string log = ::testing::internal::GetCapturedStderr();
    for (auto* w : {&first, &second, &late, &last}) {
        const std::string line = "applying leftHalf to window " + std::to_string(w->number) + "\n";
        EXPECT_EQ(log.find(line), log.rfind(line)) << "logged once: " << line;
        EXPECT_THAT(log, HasSubstr(line));
    }
    EXPECT_THAT(log, ::testing::Not(HasSubstr("window " + std::to_string(tooLate.number))));
}

TEST_F(AppRulesTest, OnlyLaunchesWithARuleArePlaced) {
    AppRules::shared().setRules({{"org.example.term", WindowAction::rightHalf}});
    AppRules::shared().start();
    // Running before: no launch is reported for it.
    addApp(201, "Term");
    auto& before = desktop.addWindow(201, kStart);
    // Launched, but without a rule, or without an identifier.
    addApp(202, "Viewer");
    auto& other = desktop.addWindow(202, kStart);
    launch(202);
    desktop.addApplication(203, "", "Nameless");
    auto& nameless = desktop.addWindow(203, kStart);
    launch(203);
    launch(999); // a process that is gone already
    desktop.workspaceCenter().post(platform::notification::kDidLaunchApplication, {{"pid", "12abc"}});
    advance(9);
    for (auto* w : {&before, &other, &nameless}) EXPECT_EQ(w->frame, kStart);

    // Quit and launched again: a new sequence.
    desktop.removeApplication(201);
    addApp(204, "Term");
    auto& again = desktop.addWindow(204, kStart);
    launch(204);
    EXPECT_EQ(again.frame, kRight);
}

TEST_F(AppRulesTest, MinimisedWindowsWaitAndOtherKindsAreSkipped) {
    AppRules::shared().setRules({{"org.example.term", WindowAction::rightHalf}});
    AppRules::shared().start();
    addApp(201, "Term");
    auto& minimised = desktop.addWindow(201, kStart);
    desktop.setMinimized(minimised, true);
    auto& dialog = desktop.addWindow(201, kStart);
    dialog.subrole = std::string(platform::ax::kDialog);
    auto& unnumbered = desktop.addWindow(201, kStart);
    unnumbered.number = 0;
    launch(201);
    advance(3);
    desktop.setMinimized(minimised, false);
    advance(0.25);
    EXPECT_EQ(minimised.frame, kRight) << "placed in the pass after it came back";
    EXPECT_EQ(dialog.frame, kStart);
    EXPECT_EQ(unnumbered.frame, kStart);
}

TEST_F(AppRulesTest, RecheckSendsTheWindowBackToItsTargetOnce) {
    AppRules::shared().setRules({{"org.example.term", WindowAction::rightHalf}});
    AppRules::shared().start();
    addApp(201, "Term");
    auto& window = desktop.addWindow(201, kStart);
    launch(201);
    ASSERT_EQ(window.frame, kRight);
    // The application moves its window while starting.
    advance(0.5);
    window.frame = Rect(100, 100, 500, 300);
    advance(0.3);
    EXPECT_EQ(window.frame, kRight) << "0.8 s after the placement";
    // Moved by the user afterwards: left alone.
    advance(0.5);
    window.frame = Rect(60, 60, 400, 300);
    advance(8);
    EXPECT_EQ(window.frame, Rect(60, 60, 400, 300));

    // Within 6 points counts as there.
    addApp(202, "Term");
    auto& close = desktop.addWindow(202, kStart);
    launch(202);
    close.frame = Rect(726, 19, 714, 881);
    advance(0.8);
    EXPECT_EQ(close.frame, Rect(726, 19, 714, 881));
}

TEST_F(AppRulesTest, TwoStartingTogetherEndOnTheirTargetsWhenOneSizesLateAndOneRefusesItsSize) {
    AppRules::shared().setRules(
        {{"org.example.term", WindowAction::leftHalf}, {"org.example.viewer", WindowAction::rightHalf}});
    AppRules::shared().start();
    addApp(201, "Term");
    addApp(202, "Viewer");
    // Still starting: it takes the size asked for most of a second later.
    auto& late = desktop.addWindow(201, kStart);
    late.sizeSettleDelay = 0.9;
    // Never narrower than 900, and moved by its program while starting.
    auto& wide = desktop.addWindow(202, kStart);
    wide.minSize = {900, 0};
    launch(201);
    launch(202);
    advance(0.5);
    wide.frame.origin = Point(100, 100);
    advance(8);
    EXPECT_EQ(late.frame, kLeft) << "placed for the size it ended with, not the size it had";
    EXPECT_EQ(wide.frame, Rect(540, 25, 900, 875)) << "centred on the right half, inside the display";
}

TEST_F(AppRulesTest, RecheckOfAWindowThatSizesInCellsKeepsTheHalf) {
    // A terminal of 10×20 cells cannot be exactly half the display: the
    // re-check finds it off by more than 6 points. Running the action again
    // inside the 1.5 s cycle would give it two thirds of the width.
    AppRules::shared().setRules({{"org.example.term", WindowAction::leftHalf}});
    for (Size cell : {Size(10, 20), Size(8, 17), Size(7, 15)}) {
        resetSharedInstances();
        Prefs::registerDefaults();
        AppRules::shared().start();
        const std::int32_t pid = 300 + static_cast<std::int32_t>(cell.width);
        addApp(pid, "Term");
        auto& term = desktop.addWindow(pid, Rect(300, 300, 484, 316));
        term.resizeIncrements = cell;
        term.minSize = Size(4, 16);
        launch(pid);
        advance(2);
        // At the half's corner, or, a size it cannot take by more than the
        // landing allows, centred on the half as any landing leaves it.
        EXPECT_EQ(term.frame.origin, WindowManager::landingFor(term.frame, kLeft).origin)
            << cell.width << "×" << cell.height;
        EXPECT_LE(term.frame.origin.x, cell.width / 2) << cell.width << "×" << cell.height;
        EXPECT_LE(term.frame.width(), 720) << cell.width << "×" << cell.height;
        EXPECT_GT(term.frame.width(), 720 - cell.width) << cell.width << "×" << cell.height;
    }
}

} // namespace
} // namespace halvorin
