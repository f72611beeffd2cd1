// Keys Qt delivers to a panel's own window: turned into the program's key
// events and handed to the panel's key handler, which may keep them.
#include "platform/qt/QtKeys.h"
#include "platform/qt/QtPanel.h"
#include "platform/sim/VirtualMainQueue.h"

#include "support/QtTestApp.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace halvorin::qt {
namespace {

// Checks how Qt key presses become the program's key events, and how a panel offers them to its
// handler. A table of presses goes through keyDownFrom; then presses are sent straight to a
// panel's window, and the handler's verdict is read back from each event's accepted flag. A
// handler that returns true keeps the key, and false lets it pass on.
TEST(QtKeys, KeysBecomeTheProgramsCodesWithTheirText) {
    test::qtApp<QApplication>();
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        // Empty where keyDownFrom must give no event, as for the volume key.
        std::optional<int> code;
        std::string characters; // ignoring modifiers but Shift
        std::uint64_t flags;
    };
    // The event's own text cannot simply be copied: Control+C arrives as "\x03" but must give "c",
    // Backspace turns "\b" into "\x7f", and Backtab, with no text at all, gives "\t" and keeps
    // Shift.
    const Case cases[] = {
        {Qt::Key_A, Qt::NoModifier, "a", 0, "a", 0},
        {Qt::Key_A, Qt::ShiftModifier, "A", 0, "A", platform::modifierFlag::kShift},
        {Qt::Key_V, Qt::MetaModifier, "v", 9, "v", platform::modifierFlag::kCommand},
        {Qt::Key_C, Qt::ControlModifier, "\x03", 8, "c", platform::modifierFlag::kControl},
        {Qt::Key_3, Qt::NoModifier, "3", 20, "3", 0},
        {Qt::Key_Return, Qt::NoModifier, "\r", 36, "\r", 0},
        {Qt::Key_Escape, Qt::NoModifier, "\x1b", 53, "\x1b", 0},
        {Qt::Key_Backspace, Qt::AltModifier, "\b", 51, "\x7f", platform::modifierFlag::kOption},
        {Qt::Key_Down, Qt::NoModifier, "", 125, "", 0},
        {Qt::Key_Backtab, Qt::ShiftModifier, "", 48, "\t", platform::modifierFlag::kShift},
        {Qt::Key_VolumeUp, Qt::NoModifier, "", std::nullopt, "", 0},
    };
    for (const auto& c : cases) {
        QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, c.text);
        auto key = keyDownFrom(event);
        ASSERT_EQ(key.has_value(), c.code.has_value()) << c.key;
        // Here both sides are empty, as expected, and there is no event to dereference.
        if (!key) continue;
        EXPECT_EQ(key->type, platform::EventType::keyDown);
        EXPECT_EQ(key->keyCode, *c.code) << c.key;
        EXPECT_EQ(key->charactersIgnoringModifiers, c.characters) << c.key;
        EXPECT_EQ(key->modifierFlags, c.flags) << c.key;
    }
}

TEST(QtKeys, APanelHandsItsKeysToItsHandlerFirst) {
    test::qtApp<QApplication>();
    sim::VirtualMainQueue queue;
    QtPanel panel(queue);
    std::vector<int> seen;
    bool keep = true;
    // The lambda captures keep by reference, so the verdict changes between two events without a
    // new handler.
    panel.setKeyHandler([&](const platform::InputEvent& e) {
        seen.push_back(e.keyCode);
        return keep;
    });
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QCoreApplication::sendEvent(panel.window(), &enter);
    EXPECT_TRUE(enter.isAccepted()) << "kept";
    keep = false;
    QKeyEvent q(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, "q");
    QCoreApplication::sendEvent(panel.window(), &q);
    EXPECT_FALSE(q.isAccepted()) << "passed on";
    // 36 is Return and 12 is Q: the handler saw the second key too, though it did not keep it.
    EXPECT_EQ(seen, (std::vector<int>{36, 12}));

    panel.setKeyHandler(nullptr);
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QCoreApplication::sendEvent(panel.window(), &again);
    EXPECT_EQ(seen.size(), 2u) << "no handler, nothing kept";
}

} // namespace
} // namespace halvorin::qt
