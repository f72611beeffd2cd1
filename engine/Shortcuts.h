// The default shortcuts of the window actions, the layout keys, and the
// effective shortcut of every action after the user's overrides.
#pragma once

#include "core/Shortcut.h"
#include "core/WindowAction.h"

#include <array>
#include <map>
#include <string_view>

namespace halvorin::Shortcuts {

// Each action's default; almostMaximize has none.
const std::map<WindowAction, Shortcut>& defaultActions();

// The digit keys 1 to 9, in digit order (the digit row is not in key-code order).
inline constexpr std::array<int, 9> layoutKeyCodes = {18, 19, 20, 21, 23, 22, 26, 28, 25};
// The layout hot keys' modifiers: Control+Option+Command.
inline constexpr std::uint64_t kLayoutModifiers = modifier::kControl | modifier::kOption | modifier::kCommand;

// The shortcuts outside the action table, by stored name, with their defaults.
inline constexpr std::string_view kPickerName = "picker";
inline constexpr std::string_view kUndoName = "undo";
Shortcut pickerDefault(); // Control+Option+Space
Shortcut undoDefault();   // Control+Option+Z

// The effective shortcut of every action that has one, read afresh from the
// overrides at each call.
std::map<WindowAction, Shortcut> actions();

} // namespace halvorin::Shortcuts
