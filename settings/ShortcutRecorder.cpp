// The shortcut field's recording.
#include "settings/ShortcutRecorder.h"

#include "core/KeyPress.h"
#include "engine/HotKeyCenter.h"
#include "engine/ShortcutStore.h"
#include "platform/Platform.h"

#include <cctype>

namespace halvorin {

namespace {
// Turns key presses into a stored or cleared shortcut for one named action. click() starts
// recording and takes the hot keys away; keyDown() then ends it for every key except a refused
// one, and stores only once recording is over. Stopping, like dropping a field that still records,
// posts the store's change notification, which brings the hot keys back.
constexpr std::uint64_t kRecordedModifiers = modifier::kShift | modifier::kControl | modifier::kOption |
                                             modifier::kCommand;
// Shift is missing here, so Shift+A gives zero against this mask and is refused, while
// Shift+Command+A is recorded with both modifiers.
constexpr std::uint64_t kCommandModifiers = modifier::kControl | modifier::kOption | modifier::kCommand;

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}
} // namespace

ShortcutRecorder::ShortcutRecorder(std::string name, std::optional<Shortcut> fallback)
    : m_name(std::move(name)), m_fallback(std::move(fallback)) {}

ShortcutRecorder::~ShortcutRecorder() {
    if (m_recording && platform::isInstalled()) platform::current().defaultCenter().post(ShortcutStore::changed);
}

std::optional<Shortcut> ShortcutRecorder::current() const { return ShortcutStore::resolve(m_name, m_fallback); }

std::string ShortcutRecorder::text() const {
    if (m_recording) return "Type shortcut…";
    const auto shortcut = current();
    return shortcut ? shortcut->display() : std::string("None");
}

void ShortcutRecorder::click() { setRecording(true); }

ShortcutRecorder::Outcome ShortcutRecorder::keyDown(const platform::InputEvent& event) {
    if (!m_recording) return Outcome::ignored;
    // Other flags are dropped, so they neither stop a plain Delete from clearing nor end up in the
    // stored shortcut.
    const std::uint64_t held = event.modifierFlags & kRecordedModifiers;
    const bool deleteKey = event.keyCode == keycode::kDelete || event.keyCode == keycode::kForwardDelete;
    // With a modifier held, Delete falls through: Command+Delete is recorded, Shift+Delete is
    // refused.
    if (deleteKey && held == 0) {
        setRecording(false);
        store(std::nullopt);
        return Outcome::cleared;
    }
    // Modifiers are not looked at, so no combination with Escape can be recorded.
    if (event.keyCode == keycode::kEscape) {
        setRecording(false);
        return Outcome::cancelled;
    }
    if (held & kCommandModifiers) {
        // Recording ends before the store is written, so text() read from onRecorded gives the new
        // shortcut and not the prompt.
        setRecording(false);
        store(Shortcut{event.keyCode, held, lower(event.charactersIgnoringModifiers)});
        return Outcome::recorded;
    }
    platform::workspace().beep();
    return Outcome::refused;
}

void ShortcutRecorder::focusLost() {
    if (m_recording) setRecording(false);
}

void ShortcutRecorder::setRecording(bool recording) {
    m_recording = recording;
    if (onRecordingChanged) onRecordingChanged();
    if (recording) HotKeyCenter::shared().unregisterAll();
    else platform::current().defaultCenter().post(ShortcutStore::changed);
}

void ShortcutRecorder::store(const std::optional<Shortcut>& shortcut) {
    // Storing posts the change again: the hot keys end up registered with
    // the new shortcut.
    ShortcutStore::set(shortcut, m_name);
    if (onRecorded) onRecorded();
}

} // namespace halvorin
