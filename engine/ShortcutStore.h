// The user's shortcut overrides, kept in "customShortcuts": reading the
// effective shortcut of a name, changing, clearing and resetting overrides.
#pragma once

#include "core/Shortcut.h"

#include <optional>
#include <string_view>

namespace halvorin::ShortcutStore {

// The defaults key: shortcut name → [key code, raw modifiers, key equivalent].
inline constexpr std::string_view kDefaultsKey = "customShortcuts";
// Posted on the default notification centre after every change.
inline constexpr std::string_view changed = "HalvorinShortcutsChanged";

// The stored override of `name`; nothing when it is stored as cleared (a
// negative key code); `fallback` when there is no well-formed entry. A
// stored value that is not a dictionary, or that holds any value that is
// not a list, counts as no overrides at all.
std::optional<Shortcut> resolve(std::string_view name, const std::optional<Shortcut>& fallback);
// Stores `shortcut` for `name` (nothing stores the cleared marker -1, 0, "").
// Every other list entry the user has is kept as it is; values that are not
// lists, which would hide all overrides, are dropped.
void set(const std::optional<Shortcut>& shortcut, std::string_view name);
// Removes the override of `name`, or with no name every override.
void reset(std::optional<std::string_view> name = std::nullopt);
// Whether an entry is stored for `name`, whatever it holds (a cleared
// shortcut counts).
bool isCustomized(std::string_view name);

} // namespace halvorin::ShortcutStore
