// Qt key presses in the program's key-code table.
#include "platform/qt/QtKeys.h"

#include <QKeyEvent>

#include <utility>

namespace halvorin::qt {

namespace {

// Qt's keys and the codes of the program's table; letters and digits by the
// position their keys have on a US keyboard.
std::optional<std::uint16_t> codeFor(int key) {
    static const std::pair<int, std::uint16_t> table[] = {
        {Qt::Key_A, 0},          {Qt::Key_S, 1},          {Qt::Key_D, 2},         {Qt::Key_F, 3},
        {Qt::Key_H, 4},          {Qt::Key_G, 5},          {Qt::Key_Z, 6},         {Qt::Key_X, 7},
        {Qt::Key_C, 8},          {Qt::Key_V, 9},          {Qt::Key_B, 11},        {Qt::Key_Q, 12},
        {Qt::Key_W, 13},         {Qt::Key_E, 14},         {Qt::Key_R, 15},        {Qt::Key_Y, 16},
        {Qt::Key_T, 17},         {Qt::Key_1, 18},         {Qt::Key_2, 19},        {Qt::Key_3, 20},
        {Qt::Key_4, 21},         {Qt::Key_6, 22},         {Qt::Key_5, 23},        {Qt::Key_Equal, 24},
        {Qt::Key_9, 25},         {Qt::Key_7, 26},         {Qt::Key_Minus, 27},    {Qt::Key_8, 28},
        {Qt::Key_0, 29},         {Qt::Key_BracketRight, 30}, {Qt::Key_O, 31},     {Qt::Key_U, 32},
        {Qt::Key_BracketLeft, 33}, {Qt::Key_I, 34},       {Qt::Key_P, 35},        {Qt::Key_Return, 36},
        {Qt::Key_L, 37},         {Qt::Key_J, 38},         {Qt::Key_Apostrophe, 39}, {Qt::Key_K, 40},
        {Qt::Key_Semicolon, 41}, {Qt::Key_Backslash, 42}, {Qt::Key_Comma, 43},    {Qt::Key_Slash, 44},
        {Qt::Key_N, 45},         {Qt::Key_M, 46},         {Qt::Key_Period, 47},   {Qt::Key_Tab, 48},
        {Qt::Key_Backtab, 48},   {Qt::Key_Space, 49},     {Qt::Key_QuoteLeft, 50}, {Qt::Key_Backspace, 51},
        {Qt::Key_Escape, 53},    {Qt::Key_Enter, 76},     {Qt::Key_Left, 123},    {Qt::Key_Right, 124},
        {Qt::Key_Down, 125},     {Qt::Key_Up, 126},
    };
    for (const auto& [qtKey, code] : table)
        if (qtKey == key) return code;
    return std::nullopt;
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
        out.charactersIgnoringModifiers = "\r";
    } else if (event.key() == Qt::Key_Tab || event.key() == Qt::Key_Backtab) {
        out.charactersIgnoringModifiers = "\t";
    } else if (event.key() == Qt::Key_Escape) {
        out.charactersIgnoringModifiers = "\x1b";
    } else if (event.key() == Qt::Key_Backspace) {
        out.charactersIgnoringModifiers = "\x7f";
    } else if (printable(text)) {
        out.charactersIgnoringModifiers = out.characters;
    }
    return out;
}

} // namespace halvorin::qt
