// Shortcut texts and modifier masks.
#include "core/Shortcut.h"

#include <QString>

#include <optional>
#include <string_view>

namespace halvorin {

namespace {

// Keys whose character would say little (arrows, Return, Space…) show a name.
std::optional<std::string_view> keyName(std::int64_t code) {
    struct Entry {
        std::int64_t code;
        std::string_view name;
    };
    static constexpr Entry kNames[] = {
        {123, "←"},    {124, "→"}, {126, "↑"}, {125, "↓"}, {36, "↩"},  {51, "⌫"},  {117, "⌦"},
        {49, "Space"}, {48, "⇥"},  {53, "⎋"},  {115, "↖"}, {119, "↘"}, {116, "⇞"}, {121, "⇟"},
    };
    for (const auto& entry : kNames)
        if (entry.code == code) return entry.name;
    return std::nullopt;
}

// Upper case by the full Unicode rules ("ß" becomes "SS"), so a key
// equivalent of any keyboard layout reads as its key cap does.
std::string upperCased(std::string_view utf8) {
    const QByteArray bytes = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toUpper().toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// The names Linux menus give the keys that keyName() shows as symbols.
std::optional<std::string_view> menuKeyName(std::int64_t code) {
    struct Entry {
        std::int64_t code;
        std::string_view name;
    };
    static constexpr Entry kNames[] = {
        {123, "Left"}, {124, "Right"}, {126, "Up"}, {125, "Down"}, {36, "Return"}, {51, "Backspace"}, {117, "Del"},
        {49, "Space"}, {48, "Tab"},    {53, "Esc"}, {115, "Home"}, {119, "End"},   {116, "PgUp"},     {121, "PgDown"},
    };
    for (const auto& entry : kNames)
        if (entry.code == code) return entry.name;
    return std::nullopt;
}

} // namespace

std::string menuKeyText(std::uint64_t modifiers, std::string_view key) {
    std::string text;
    if (modifiers & modifier::kControl) text += "Ctrl+";
    if (modifiers & modifier::kOption) text += "Alt+";
    if (modifiers & modifier::kShift) text += "Shift+";
    if (modifiers & modifier::kCommand) text += "Super+";
    text += key;
    return text;
}

std::string Shortcut::menuText() const {
    if (auto name = menuKeyName(keyCode)) return menuKeyText(modifiers, *name);
    return menuKeyText(modifiers, upperCased(keyEquivalent));
}

std::string Shortcut::display() const {
    std::string text;
    if (modifiers & modifier::kControl) text += "⌃";
    if (modifiers & modifier::kOption) text += "⌥";
    if (modifiers & modifier::kShift) text += "⇧";
    if (modifiers & modifier::kCommand) text += "⌘";
    if (auto name = keyName(keyCode)) text += *name;
    else text += upperCased(keyEquivalent);
    return text;
}

} // namespace halvorin
