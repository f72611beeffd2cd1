// The alert queue on the simulated desktop: one alert on screen at a time,
// the others in the order asked for, and alerts asked for from an answer.
#include "platform/Platform.h"
#include "support/SimDesktopFixture.h"

#include <gmock/gmock.h>

namespace halvorin {
namespace {

using ::testing::ElementsAre;

// Checks the alert queue by what was shown, what still waits and what the answer callbacks wrote
// to the log. The helper makes the second button, index 1, the cancel button, and the fallback
// answers rely on that. Answers come in three ways: pressed by hand, scripted and delivered by the
// main queue, or given by the unattended alerts with nobody there.
class AlertsTest : public test::SimDesktopFixture {
protected:
    static platform::Alert alert(std::string message, std::vector<std::string> buttons = {"OK", "Cancel"}) {
        platform::Alert a;
        a.message = std::move(message);
        a.buttons = std::move(buttons);
        a.cancelButton = 1;
        return a;
    }
    // Answered alerts stay in shown(), so this is the history in order of appearance, not what is
    // on screen now.
    std::vector<std::string> shownMessages() {
        std::vector<std::string> out;
        for (const auto& a : desktop.alerts().shown()) out.push_back(a.message);
        return out;
    }
    std::vector<std::string> log;
};

TEST_F(AlertsTest, AlertsWaitTheirTurnAndNeverStack) {
    auto& alerts = desktop.alerts();
    alerts.show(alert("Tiling"), [&](const platform::AlertAnswer& a) {
        log.push_back("tiling " + std::to_string(a.button));
        // Asked for from inside an answer: after the ones already waiting.
        alerts.show(alert("Follow-up"), [&](const platform::AlertAnswer&) { log.push_back("follow-up"); });
    });
    // Three buttons, but cancelButton is still 1, so the unknown button 7 below comes back as 1
    // ("Show") and not as the last one.
    alerts.show(alert("Crash report", {"Copy", "Show", "Not Now"}), [&](const platform::AlertAnswer& a) {
        log.push_back("crash " + std::to_string(a.button) + " " + a.text);
    });
    EXPECT_THAT(shownMessages(), ElementsAre("Tiling"));
    // The alert on screen is not counted as waiting.
    EXPECT_EQ(alerts.waiting(), 1u);

    EXPECT_TRUE(alerts.press("OK"));
    EXPECT_THAT(shownMessages(), ElementsAre("Tiling", "Crash report"));
    // A button the alert does not have counts as its cancel button.
    EXPECT_TRUE(alerts.answer(7, "typed"));
    EXPECT_THAT(shownMessages(), ElementsAre("Tiling", "Crash report", "Follow-up"));
    EXPECT_TRUE(alerts.answer(0));
    EXPECT_FALSE(alerts.answer(0)) << "nothing left on screen";
    EXPECT_THAT(log, ElementsAre("tiling 0", "crash 1 typed", "follow-up"));
    // Three alerts were shown in all, yet the peak is one.
    EXPECT_EQ(alerts.mostOnScreen(), 1);
}

TEST_F(AlertsTest, ScriptedAnswersComeOnTheMainQueue) {
    auto& alerts = desktop.alerts();
    // Two answers for three alerts: "First" takes button 1, "Name" takes the text "Work", and the
    // third finds the script used up and stays on screen.
    alerts.script({{1, ""}, {0, "Work"}});
    platform::Alert named = alert("Name");
    named.textField = platform::AlertTextField{};
    alerts.show(alert("First"), [&](const platform::AlertAnswer& a) { log.push_back(std::to_string(a.button)); });
    alerts.show(named, [&](const platform::AlertAnswer& a) { log.push_back(a.text); });
    alerts.show(platform::Alert{},
                [&](const platform::AlertAnswer& a) { log.push_back("ok " + std::to_string(a.button)); });
    EXPECT_TRUE(log.empty()) << "never from inside show()";
    // No time passes; this only lets the queued answers run.
    advance(0);
    EXPECT_THAT(log, ElementsAre("1", "Work"));
    ASSERT_TRUE(alerts.current());
    EXPECT_THAT(alerts.current()->buttons, ElementsAre("OK")) << "an alert without buttons gets one";
}

TEST_F(AlertsTest, DesktopsWithoutAlertsAnswerWithTheCancelButton) {
    platform::UnattendedAlerts unattended;
    unattended.show(alert("Offer"), [&](const platform::AlertAnswer& a) { log.push_back(std::to_string(a.button)); });
    platform::Alert noCancel = alert("Info", {"Fine", "Later"});
    // Without a cancel button the answer is still 1, here the last of the two buttons.
    noCancel.cancelButton.reset();
    unattended.show(noCancel, [&](const platform::AlertAnswer& a) { log.push_back(std::to_string(a.button)); });
    advance(0);
    EXPECT_THAT(log, ElementsAre("1", "1"));
}

} // namespace
} // namespace halvorin
