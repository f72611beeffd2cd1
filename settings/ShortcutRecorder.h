// One shortcut field of the Shortcuts tab: idle, or recording the next key
// combination. While it records no global hot key is registered, so the
// combination reaches the field instead of running a command; whenever it
// stops, for whatever reason, they are registered again.
#pragma once

#include "core/Shortcut.h"
#include "platform/Input.h"

#include <functional>
#include <optional>
#include <string>

namespace halvorin {

class ShortcutRecorder {
public:
    // What a key press did.
    enum class Outcome {
        ignored,   // not recording: the key goes on to the default handling
        cleared,   // Delete or Forward Delete alone: the shortcut is cleared
        cancelled, // Escape: nothing stored
        recorded,  // a combination with Control, Option or Command
        refused,   // no Control, Option or Command: a beep, still recording
    };

    ShortcutRecorder(std::string name, std::optional<Shortcut> fallback);
    // A field dropped while it records gives the hot keys back.
    ~ShortcutRecorder();
    ShortcutRecorder(const ShortcutRecorder&) = delete;
    ShortcutRecorder& operator=(const ShortcutRecorder&) = delete;

    const std::string& name() const { return m_name; }
    // The effective shortcut: the stored override, else the default.
    std::optional<Shortcut> current() const;
    bool recording() const { return m_recording; }
    // "Type shortcut…" while recording, else the shortcut, else "None".
    std::string text() const;

    // A click on the field: starts recording (again: the hot keys are
    // unregistered once more and nothing else changes).
    void click();
    // A key press in the program's key codes, the physical key as the hot
    // keys register it.
    Outcome keyDown(const platform::InputEvent& event);
    // The field lost the keyboard focus for any reason (another control, the
    // window hidden or left): recording ends, nothing is stored.
    void focusLost();

    // After a shortcut was stored or cleared.
    std::function<void()> onRecorded;
    // After every start and end of recording, to redraw.
    std::function<void()> onRecordingChanged;

private:
    // Every assignment redraws; true unregisters every hot key, false asks
    // for them to be registered again.
    void setRecording(bool recording);
    void store(const std::optional<Shortcut>& shortcut);

    std::string m_name;
    std::optional<Shortcut> m_fallback;
    bool m_recording = false;
};

} // namespace halvorin
