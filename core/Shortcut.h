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

// How every text of the program names keys, as Linux desktops do: the
// modifier names Ctrl, Alt, Shift and Super in that order, each followed by
// "+", then `key` as given: "Ctrl+Alt+Super+1", "Ctrl+Super+drag".
std::string keysText(std::uint64_t modifiers, std::string_view key);
// The modifier part alone, "Ctrl+Alt+Super", for texts that name a family of
// keys ("Ctrl+Alt+Super + its number").
std::string modifiersText(std::uint64_t modifiers);
// The name of one modifier flag in those texts ("Ctrl" for Control); empty
// for a flag that is not one of the four.
std::string_view modifierName(std::uint64_t flag);

struct Shortcut {
    // The physical key, in the program's key-code table. Stored values may
    // be anything a settings file holds, so this is wide; registration
    // refuses codes that cannot name a key.
    std::int64_t keyCode = 0;
    // Raw modifier flags (modifier::k…), kept exactly as stored.
    std::uint64_t modifiers = 0;
    // The key's character, for menu key equivalents and for keys without a name.
    std::string keyEquivalent;

    // How it reads in menus, fields and messages: "Ctrl+Alt+Left" (keysText),
    // with the key's name, or for a key without one its character in upper
    // case.
    std::string display() const;
    std::uint32_t carbonModifiers() const { return halvorin::carbonModifiers(modifiers); }

    // The same key with the same modifiers; the character does not count.
    friend bool operator==(const Shortcut& a, const Shortcut& b) {
        return a.keyCode == b.keyCode && a.modifiers == b.modifiers;
    }
};

} // namespace halvorin
