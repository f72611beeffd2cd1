// Qt key presses in the program's key-code table.
#include "platform/qt/QtKeys.h"

#include "core/KeyCodes.h"

#include <QKeyEvent>

#include <utility>

namespace halvorin::qt {

namespace {

// The X keysym a Qt key stands for: printable Latin-1 keys share their
// codes, the others are listed. The program's table then names the key.
std::optional<std::uint32_t> keysymFor(int key) {
    if (key >= 0x20 && key <= 0x7e) return static_cast<std::uint32_t>(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return 0xffbe + static_cast<std::uint32_t>(key - Qt::Key_F1);
    static const std::pair<int, std::uint32_t> named[] = {
        {Qt::Key_Return, 0xff0d},    {Qt::Key_Enter, 0xff8d},  {Qt::Key_Tab, 0xff09},      {Qt::Key_Backtab, 0xfe20},
        {Qt::Key_Backspace, 0xff08}, {Qt::Key_Escape, 0xff1b}, {Qt::Key_Delete, 0xffff},   {Qt::Key_Home, 0xff50},
        {Qt::Key_End, 0xff57},       {Qt::Key_PageUp, 0xff55}, {Qt::Key_PageDown, 0xff56}, {Qt::Key_Left, 0xff51},
        {Qt::Key_Right, 0xff53},     {Qt::Key_Down, 0xff54},   {Qt::Key_Up, 0xff52},
    };
    for (const auto& [qtKey, keysym] : named)
        if (qtKey == key) return keysym;
    return std::nullopt;
}

std::optional<std::uint16_t> codeFor(int key) {
    auto keysym = keysymFor(key);
    if (!keysym) return std::nullopt;
    auto code = keyCodeForKeysym(*keysym);
    if (!code) return std::nullopt;
    return static_cast<std::uint16_t>(*code);
}

bool printable(const QString& text) {
    if (text.isEmpty()) return false;
    for (QChar c : text)
        if (c.category() == QChar::Other_Control) return false;
    return true;
}

} // namespace

std::optional<platform::InputEvent> keyDownFrom(const QKeyEvent& event) {
    auto code = codeFor(event.key());
    if (!code) return std::nullopt;
    platform::InputEvent out;
    out.type = platform::EventType::keyDown;
    out.keyCode = *code;
    out.isRepeat = event.isAutoRepeat();
    const Qt::KeyboardModifiers mods = event.modifiers();
    const bool shift = mods & Qt::ShiftModifier;
    if (shift) out.modifierFlags |= platform::modifierFlag::kShift;
    if (mods & Qt::ControlModifier) out.modifierFlags |= platform::modifierFlag::kControl;
    if (mods & Qt::AltModifier) out.modifierFlags |= platform::modifierFlag::kOption;
    if (mods & Qt::MetaModifier) out.modifierFlags |= platform::modifierFlag::kCommand;

    const QString text = event.text();
    if (printable(text)) out.characters = text.toStdString();
    if (event.key() >= Qt::Key_A && event.key() <= Qt::Key_Z) {
        // With Control held Qt types a control character; the key still stands for its letter.
        const char letter = static_cast<char>((shift ? 'A' : 'a') + (event.key() - Qt::Key_A));
        out.charactersIgnoringModifiers = std::string(1, letter);
    } else if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) {
        // One character built from a char: assigning a one-byte literal here
        // trips GCC 12's -Wrestrict false positive at -O2 and above.
        out.charactersIgnoringModifiers = std::string(1, '\r');
    } else if (event.key() == Qt::Key_Tab || event.key() == Qt::Key_Backtab) {
        out.charactersIgnoringModifiers = std::string(1, '\t');
    } else if (event.key() == Qt::Key_Escape) {
        out.charactersIgnoringModifiers = std::string(1, '\x1b');
    } else if (event.key() == Qt::Key_Backspace) {
        out.charactersIgnoringModifiers = std::string(1, '\x7f');
    } else if (printable(text)) {
        out.charactersIgnoringModifiers = out.characters;
    }
    return out;
}

} // namespace halvorin::qt
