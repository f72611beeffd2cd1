// Shortcut texts and modifier masks.
#include "core/Shortcut.h"

#include <QString>

#include <optional>
#include <string_view>

namespace halvorin {

namespace {

// Upper case by the full Unicode rules ("ß" becomes "SS"), so a key
// equivalent of any keyboard layout reads as its key cap does.
std::string upperCased(std::string_view utf8) {
    const QByteArray bytes = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toUpper().toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Keys whose character would say little (arrows, Return, Space…) show the
// name Linux menus give them.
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

std::string_view modifierName(std::uint64_t flag) {
    switch (flag) {
    case modifier::kControl: return "Ctrl";
    case modifier::kOption: return "Alt";
    case modifier::kShift: return "Shift";
    case modifier::kCommand: return "Super";
    default: return {};
    }
}

std::string modifiersText(std::uint64_t modifiers) {
    std::string text;
    for (std::uint64_t flag : {modifier::kControl, modifier::kOption, modifier::kShift, modifier::kCommand}) {
        if (!(modifiers & flag)) continue;
        if (!text.empty()) text += '+';
        text += modifierName(flag);
    }
    return text;
}

std::string keysText(std::uint64_t modifiers, std::string_view key) {
    std::string text = modifiersText(modifiers);
    if (!text.empty()) text += '+';
    text += key;
    return text;
}

std::string Shortcut::display() const {
    if (auto name = menuKeyName(keyCode)) return keysText(modifiers, *name);
    return keysText(modifiers, upperCased(keyEquivalent));
}

} // namespace halvorin
