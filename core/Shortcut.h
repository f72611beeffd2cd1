// A keyboard shortcut: a key, its modifier keys and the character shown for
// it; how it reads in menus and settings, and its hot-key modifier mask.
#pragma once

#include "core/KeyPress.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace halvorin {

// The hot-key registry's modifier mask of raw modifier flags (modifier::k…):
// control 0x1000, option 0x800, command 0x100, shift 0x200; any other flag
// is left out.
constexpr std::uint32_t carbonModifiers(std::uint64_t flags) {
    std::uint32_t mask = 0;
    if (flags & modifier::kControl) mask |= 0x1000;
    if (flags & modifier::kOption) mask |= 0x800;
    if (flags & modifier::kCommand) mask |= 0x100;
    if (flags & modifier::kShift) mask |= 0x200;
    return mask;
}

// "Ctrl+Alt+Super+1": the modifier names in that order (Shift after Alt),
// then `key` as given.
std::string menuKeyText(std::uint64_t modifiers, std::string_view key);

struct Shortcut {
    // The physical key, in the program's key-code table. Stored values may
    // be anything a settings file holds, so this is wide; registration
    // refuses codes that cannot name a key.
    std::int64_t keyCode = 0;
    // Raw modifier flags (modifier::k…), kept exactly as stored.
    std::uint64_t modifiers = 0;
    // The key's character, for menu key equivalents and for keys without a name.
    std::string keyEquivalent;

    // "⌃⌥←": the modifier symbols, always ⌃ ⌥ ⇧ ⌘ in that order, then the
    // key's name, or for a key without one its character in upper case.
    std::string display() const;
    // How it reads beside a menu item on Linux: "Ctrl+Alt+Left", with Super
    // for Command.
    std::string menuText() const;
    std::uint32_t carbonModifiers() const { return halvorin::carbonModifiers(modifiers); }

    // The same key with the same modifiers; the character does not count.
    friend bool operator==(const Shortcut& a, const Shortcut& b) {
        return a.keyCode == b.keyCode && a.modifiers == b.modifiers;
    }
};

} // namespace halvorin
