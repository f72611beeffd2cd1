// The shortcut field's recording on the simulated desktop with the whole
// application running: the keys it takes, clears on, cancels on and
// refuses, the hot keys off while it records and back whenever it stops,
// and the tab's rows and resets.
#include "core/KeyPress.h"
#include "engine/HotKeyCenter.h"
#include "engine/ShortcutStore.h"
#include "settings/ShortcutRecorder.h"
#include "settings/ShortcutsTab.h"
#include "support/CommandFixture.h"

namespace halvorin {
namespace {

using Outcome = ShortcutRecorder::Outcome;
namespace m = modifier;

// Feeds made-up key events to ShortcutRecorder while the whole application runs on the simulated
// desktop. A click starts recording and takes all hot keys off. The next key then records, clears,
// cancels or is refused, and only a refusal keeps the field recording. Results go to
// ShortcutStore, whose entry for a command overrides its default, and the hot keys are registered
// again from there. The final test covers the tab around the fields, where recordings and resets
// each count as a rebuild.
platform::InputEvent key(int code, std::uint64_t flags, std::string chars = "") {
    platform::InputEvent event;
    event.type = platform::EventType::keyDown;
    event.keyCode = static_cast<std::uint16_t>(code);
    event.modifierFlags = flags;
    event.charactersIgnoringModifiers = std::move(chars);
    return event;
}

class ShortcutRecorderTest : public test::CommandFixture {
protected:
    // Launching the application registers the hot keys. Without it the count would be zero from
    // the start, and the checks that recording turns them off would prove nothing.
    void SetUp() override {
        CommandFixture::SetUp();
        delegate->applicationDidFinishLaunching();
    }
    // The number of hot keys registered across the whole application, not just for the field under
    // test.
    std::size_t hotKeys() { return HotKeyCenter::shared().registeredCount(); }
    // Is Control+Option+C (the default of "center") a live hot key?
    bool centerLive() { return desktop.hotKeys().registration(8, 0x1800).has_value(); }
};

TEST_F(ShortcutRecorderTest, KeysWhileRecording) {
    const Shortcut centerDefault{8, m::kControl | m::kOption, "c"};
    struct Case {
        const char* what;
        platform::InputEvent event;
        Outcome outcome;
        bool stillRecording;
        // The field afterwards, and whether "center" has an entry of its own.
        std::string text;
        // A cleared shortcut is an entry too, one that says "none", so it counts as customized.
        // Cancelling and refusing write nothing, and the command keeps its default.
        bool customized;
    };
    // The modifiers decide what a special key means: Delete alone clears, with Control it is
    // recorded, and with only Shift it is refused. Escape cancels whatever is held with it. In the
    // Caps Lock case the extra 0x10000 bit is dropped, so the text is plain "Ctrl+Q".
    const Case cases[] = {
        {"Delete alone clears", key(keycode::kDelete, 0), Outcome::cleared, false, "None", true},
        {"Forward Delete alone clears", key(keycode::kForwardDelete, 0), Outcome::cleared, false, "None", true},
        {"Control+Delete is a shortcut on Delete", key(keycode::kDelete, m::kControl), Outcome::recorded, false,
         "Ctrl+Backspace", true},
        {"Escape cancels", key(keycode::kEscape, 0), Outcome::cancelled, false, "Ctrl+Alt+C", false},
        {"Escape with modifiers cancels", key(keycode::kEscape, m::kControl | m::kOption), Outcome::cancelled, false,
         "Ctrl+Alt+C", false},
        {"Control+Option+Y records", key(keycode::kY, m::kControl | m::kOption, "Y"), Outcome::recorded, false,
         "Ctrl+Alt+Y", true},
        {"Command+Shift+K keeps Shift", key(keycode::kK, m::kCommand | m::kShift, "K"), Outcome::recorded, false,
         "Shift+Super+K", true},
        {"Caps Lock is not a modifier of the shortcut", key(keycode::kQ, m::kControl | 0x10000, "q"), Outcome::recorded,
         false, "Ctrl+Q", true},
        {"Shift alone is refused", key(keycode::kY, m::kShift, "Y"), Outcome::refused, true, "Type shortcut…", false},
        {"no modifier is refused", key(keycode::kY, 0, "y"), Outcome::refused, true, "Type shortcut…", false},
        {"Shift+Delete is refused", key(keycode::kDelete, m::kShift), Outcome::refused, true, "Type shortcut…", false},
    };
    for (const auto& c : cases) {
        // Removes the entry left by the previous case, so "center" starts from its default again.
        ShortcutStore::reset();
        // The count runs on through all cases, so each one compares against its own starting
        // value.
        const int beeps = desktop.workspace().beepCount();
        ShortcutRecorder field("center", centerDefault);
        field.click();
        ASSERT_TRUE(field.recording());
        EXPECT_EQ(hotKeys(), 0u) << c.what << ": every hot key off while recording";
        EXPECT_EQ(field.keyDown(c.event), c.outcome) << c.what;
        EXPECT_EQ(field.recording(), c.stillRecording) << c.what;
        EXPECT_EQ(field.text(), c.text) << c.what;
        EXPECT_EQ(ShortcutStore::isCustomized("center"), c.customized) << c.what;
        EXPECT_EQ(desktop.workspace().beepCount() - beeps, c.outcome == Outcome::refused ? 1 : 0) << c.what;
        // Checked as more than zero because the number differs between cases: after a clear,
        // "center" has no hot key while the others return.
        EXPECT_EQ(hotKeys() > 0, !c.stillRecording) << c.what << ": hot keys back once recording ends";
        // Refused cases are still recording here. Ending them brings the hot keys back before the
        // next case begins.
        field.focusLost();
    }
}

TEST_F(ShortcutRecorderTest, ARecordedShortcutIsStoredLowerCaseAndLiveAtOnce) {
    ShortcutRecorder field("center", Shortcut{8, m::kControl | m::kOption, "c"});
    int recorded = 0;
    field.onRecorded = [&] { ++recorded; };
    field.click();
    // The event carries a capital "Y", while the stored key equivalent is expected as "y".
    field.keyDown(key(keycode::kY, m::kControl | m::kOption, "Y"));
    EXPECT_EQ(recorded, 1);
    // Resolved with no fallback, so a result can come only from the stored entry and not from a
    // default.
    auto stored = ShortcutStore::resolve("center", std::nullopt);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->keyCode, keycode::kY);
    EXPECT_EQ(stored->modifiers, m::kControl | m::kOption);
    EXPECT_EQ(stored->keyEquivalent, "y");
    EXPECT_TRUE(desktop.hotKeys().registration(keycode::kY, 0x1800)) << "the new one is registered";
    EXPECT_FALSE(centerLive()) << "the old one is not";
}

// Losing the focus for any reason (another control, the window closed or
// left) ends the recording with the hot keys back and nothing stored.
TEST_F(ShortcutRecorderTest, LosingTheFocusEndsRecordingWithTheHotKeysBack) {
    ShortcutRecorder field("center", Shortcut{8, m::kControl | m::kOption, "c"});
    field.click();
    // Must not start a second recording, or a single loss of focus might not be enough to bring
    // the hot keys back.
    field.click();
    EXPECT_TRUE(field.recording()) << "a second click changes nothing";
    EXPECT_FALSE(centerLive());
    field.focusLost();
    EXPECT_FALSE(field.recording());
    EXPECT_TRUE(centerLive());
    EXPECT_FALSE(ShortcutStore::isCustomized("center"));
    // Once idle the field ignores even a valid shortcut, so a late key event cannot store
    // anything.
    EXPECT_EQ(field.keyDown(key(keycode::kY, m::kControl | m::kOption, "y")), Outcome::ignored) << "idle again";

    {
        // A field for another command, to show that recording turns off every hot key and not just
        // its own. The block ends without a loss of focus, which leaves the destructor to stop the
        // recording.
        ShortcutRecorder dropped("undo", Shortcut{6, m::kControl | m::kOption, "z"});
        dropped.click();
        EXPECT_FALSE(centerLive());
    }
    EXPECT_TRUE(centerLive()) << "a field dropped while recording gives the hot keys back";
}

TEST_F(ShortcutRecorderTest, TheTabsRowsAndResets) {
    const auto& rows = ShortcutsTab::rows();
    // Stops the test on a different count, because the checks below index rows up to 20.
    ASSERT_EQ(rows.size(), 21u);
    EXPECT_EQ(rows.front().name, "leftHalf");
    EXPECT_EQ(rows[14].name, "almostMaximize");
    EXPECT_FALSE(rows[14].fallback) << "no default";
    EXPECT_EQ(rows[19].name, "picker");
    EXPECT_EQ(rows[19].title, "Pick Window for Other Half");
    EXPECT_EQ(rows[20].name, "undo");
    EXPECT_EQ(rows[20].title, "Undo Last Move");

    ShortcutsTab tab;
    int rebuilds = 0;
    tab.onRebuild = [&] { ++rebuilds; };
    // Takes its name and missing fallback from the row. With no default and no entry the field
    // reads "None".
    ShortcutRecorder almost(rows[14].name, rows[14].fallback);
    EXPECT_EQ(almost.text(), "None");
    EXPECT_FALSE(ShortcutsTab::isCustomized(rows[14]));
    almost.click();
    almost.keyDown(key(keycode::kM, m::kControl | m::kOption, "m"));
    // This field is not connected to the tab, so the test reports the recording itself. That is
    // the first rebuild.
    tab.recorded();
    EXPECT_EQ(almost.text(), "Ctrl+Alt+M");
    EXPECT_TRUE(ShortcutsTab::isCustomized(rows[14]));
    // Drops the entry, and as this row has no default the field returns to "None". With a default
    // it would show that instead.
    tab.reset(rows[14]);
    EXPECT_EQ(almost.text(), "None");
    EXPECT_FALSE(ShortcutsTab::isCustomized(rows[14]));

    // Storing no shortcut is different from a reset: "center" then has an entry that turns its hot
    // key off, where a reset would bring the default back.
    ShortcutStore::set(std::nullopt, "center");
    ShortcutStore::set(Shortcut{keycode::kQ, m::kControl | m::kOption, "q"}, "picker");
    EXPECT_FALSE(centerLive());
    tab.resetAll();
    EXPECT_FALSE(ShortcutStore::isCustomized("center"));
    EXPECT_FALSE(ShortcutStore::isCustomized("picker"));
    EXPECT_TRUE(centerLive()) << "registered again with the defaults";
    // One each for `recorded`, `reset` and `resetAll`. The two direct writes to the store go past
    // the tab and are not counted.
    EXPECT_EQ(rebuilds, 3);
    EXPECT_EQ(tab.version(), 3);
}

} // namespace
} // namespace halvorin
