// Alerts as Qt dialogs: the texts, the field and the buttons in their order,
// the default and the cancel button, and one dialog at a time.
#include "platform/qt/QtAlerts.h"

#include "support/QtTestApp.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gmock/gmock.h>

// Qt's font database keeps a fontconfig pattern for the life of the
// process; the dialogs' labels are the first text this binary lays out.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace halvorin::qt {
namespace {

using ::testing::ElementsAre;

// Drives real Qt dialogs through QtAlerts with synthetic clicks and key presses, and checks which
// button index or text comes back. The fixture builds a two-button alert, finds the live dialog's
// widgets through alerts.dialog(), and collects what the callbacks report in answers. An answer
// may arrive after the event that caused it, so the tests wait for it before they go on. The last
// test asks for alerts while one is open, once from inside an answer, and checks that they come up
// one by one.
class QtAlertsTest : public ::testing::Test {
protected:
    // The cancel value is an index into buttons: 1 names "Stop", and std::nullopt makes an alert
    // that has no cancel button.
    static platform::Alert alert(std::string message, std::optional<std::size_t> cancel = 1) {
        platform::Alert a;
        a.message = std::move(message);
        a.informativeText = "Details.";
        a.buttons = {"Go", "Stop"};
        a.cancelButton = cancel;
        return a;
    }
    // The buttons left to right, the default marked with "*".
    std::vector<std::string> buttons() {
        // Pairs sort by x first, so the result follows the layout on screen and not the order in
        // which the buttons were created.
        std::vector<std::pair<int, std::string>> found;
        for (auto* b : alerts.dialog()->findChildren<QPushButton*>())
            found.emplace_back(b->x(), (b->isDefault() ? "*" : "") + b->text().toStdString());
        std::sort(found.begin(), found.end());
        std::vector<std::string> out;
        for (auto& f : found) out.push_back(f.second);
        return out;
    }
    // Matches the whole text and gives null when no button has it; the tests use the result
    // unchecked, so they pass only "Go" or "Stop".
    QPushButton* button(const QString& text) {
        for (auto* b : alerts.dialog()->findChildren<QPushButton*>())
            if (b->text() == text) return b;
        return nullptr;
    }
    // The dialog pointer is tested first, because there may be no dialog between two alerts.
    bool visible() { return alerts.dialog() && alerts.dialog()->isVisible(); }

    // Members are built in the order of declaration, so the application exists before QtAlerts and
    // outlives it.
    QApplication& app = test::qtApp<QApplication>();
    QtAlerts alerts;
    std::vector<std::string> answers;
};

TEST_F(QtAlertsTest, ShowsTextsAndButtonsWithTheFirstAsDefault) {
    alerts.show(alert("Turn it off?"),
                [&](const platform::AlertAnswer& a) { answers.push_back(std::to_string(a.button)); });
    ASSERT_TRUE(visible());
    QStringList labels;
    for (auto* l : alerts.dialog()->findChildren<QLabel*>())
        if (!l->text().isEmpty()) labels << l->text();
    EXPECT_TRUE(labels.contains("Turn it off?"));
    EXPECT_TRUE(labels.contains("Details."));
    EXPECT_THAT(buttons(), ElementsAre("Stop", "*Go")) << "the default sits rightmost";
    QTest::mouseClick(button("Go"), Qt::LeftButton);
    EXPECT_TRUE(test::waitUntil([&] { return !answers.empty(); }));
    EXPECT_THAT(answers, ElementsAre("0"));
}

TEST_F(QtAlertsTest, EscapeAnswersTheCancelButtonOnlyWhereThereIsOne) {
    alerts.show(alert("With cancel"),
                [&](const platform::AlertAnswer& a) { answers.push_back(std::to_string(a.button)); });
    QTest::keyClick(alerts.dialog(), Qt::Key_Escape);
    EXPECT_TRUE(test::waitUntil([&] { return answers.size() == 1; }));
    EXPECT_THAT(answers, ElementsAre("1"));

    alerts.show(alert("No cancel", std::nullopt),
                [&](const platform::AlertAnswer& a) { answers.push_back(std::to_string(a.button)); });
    ASSERT_TRUE(test::waitUntil([&] { return visible(); }));
    QTest::keyClick(alerts.dialog(), Qt::Key_Escape);
    // Closing the window is tried as well as Escape. The events are then processed, so that a hide
    // that was only posted would show before the check.
    alerts.dialog()->close();
    QApplication::processEvents();
    EXPECT_TRUE(visible()) << "only a button answers it";
    QTest::keyClick(alerts.dialog(), Qt::Key_Return);
    EXPECT_TRUE(test::waitUntil([&] { return answers.size() == 2; }));
    EXPECT_THAT(answers, ElementsAre("1", "0")) << "Return chooses the default";
}

TEST_F(QtAlertsTest, TextFieldTakesTheTypingAndTheAnswerCarriesIt) {
    platform::Alert a = alert("Name it");
    a.textField = platform::AlertTextField{"e.g. Coding", {}, 260, 24};
    std::string text;
    // The brackets keep text from staying empty, so the wait ends even on an empty answer, and
    // they make the outer spaces visible.
    alerts.show(a, [&](const platform::AlertAnswer& answer) { text = "[" + answer.text + "]"; });
    auto* field = alerts.dialog()->findChild<QLineEdit*>();
    ASSERT_TRUE(field);
    EXPECT_EQ(field->placeholderText(), "e.g. Coding");
    EXPECT_EQ(field->size(), QSize(260, 24));
    QTest::keyClicks(field, " Work ");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(test::waitUntil([&] { return !text.empty(); }));
    EXPECT_EQ(text, "[ Work ]");
}

TEST_F(QtAlertsTest, OneDialogAtATimeEvenWhenAnAnswerAsksForAnother) {
    // This answer runs when "Second" is already waiting, so the alert it asks for must line up
    // behind that one.
    alerts.show(alert("First"), [&](const platform::AlertAnswer&) {
        answers.push_back("first");
        alerts.show(alert("Third"), [&](const platform::AlertAnswer&) { answers.push_back("third"); });
    });
    alerts.show(alert("Second"), [&](const platform::AlertAnswer&) { answers.push_back("second"); });
    // Counts by object name over the application's top-level widgets, so a second dialog is
    // noticed even if dialog() does not return it.
    auto dialogs = [] {
        int n = 0;
        for (auto* w : QApplication::topLevelWidgets())
            if (w->objectName() == "halvorin-alert" && w->isVisible()) ++n;
        return n;
    };
    std::vector<std::string> order;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(test::waitUntil([&] { return visible(); }));
        EXPECT_EQ(dialogs(), 1);
        // Read before the click, which ends this alert; after the last one current() is empty.
        order.push_back(alerts.current()->message);
        button("Stop")->click();
        // Both lists grow by one in each round, so equal sizes mean that this round's answer is
        // in.
        ASSERT_TRUE(test::waitUntil([&] { return answers.size() == order.size(); }));
    }
    EXPECT_THAT(order, ElementsAre("First", "Second", "Third"));
    EXPECT_THAT(answers, ElementsAre("first", "second", "third"));
    EXPECT_FALSE(alerts.current());
}

} // namespace
} // namespace halvorin::qt
