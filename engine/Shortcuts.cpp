// The default shortcut table and the effective shortcuts.
#include "engine/Shortcuts.h"

#include "engine/ShortcutStore.h"

namespace halvorin::Shortcuts {

namespace {
// Holds the built-in shortcuts and merges them with the user's overrides. actions offers each
// table entry to ShortcutStore::resolve as the fallback and collects what comes back. The picker
// and undo defaults stand outside the table, so actions does not return them.
constexpr std::uint64_t kControlOption = modifier::kControl | modifier::kOption;
constexpr std::uint64_t kControlOptionCommand = kControlOption | modifier::kCommand;
// The arrow keys' characters as menus know them (private-use function-key
// code points U+F700…U+F703), in UTF-8.
constexpr const char* kUpArrow = "\xEF\x9C\x80";
constexpr const char* kDownArrow = "\xEF\x9C\x81";
constexpr const char* kLeftArrow = "\xEF\x9C\x82";
constexpr const char* kRightArrow = "\xEF\x9C\x83";
} // namespace

const std::map<WindowAction, Shortcut>& defaultActions() {
    using W = WindowAction;
    // Each entry is key code, modifiers and key equivalent. The display moves reuse the arrow
    // codes 124 and 123 of the right and left halves; only the added Command keeps the
    // combinations apart.
    static const std::map<WindowAction, Shortcut> table = {
        {W::leftHalf, {123, kControlOption, kLeftArrow}},
        {W::rightHalf, {124, kControlOption, kRightArrow}},
        {W::topHalf, {126, kControlOption, kUpArrow}},
        {W::bottomHalf, {125, kControlOption, kDownArrow}},
        {W::topLeft, {32, kControlOption, "u"}},
        {W::topRight, {34, kControlOption, "i"}},
        {W::bottomLeft, {38, kControlOption, "j"}},
        {W::bottomRight, {40, kControlOption, "k"}},
        {W::firstThird, {2, kControlOption, "d"}},
        {W::centerThird, {3, kControlOption, "f"}},
        {W::lastThird, {5, kControlOption, "g"}},
        {W::firstTwoThirds, {14, kControlOption, "e"}},
        {W::lastTwoThirds, {17, kControlOption, "t"}},
        {W::maximize, {36, kControlOption, "\r"}},
        {W::center, {8, kControlOption, "c"}},
        {W::restore, {51, kControlOption, "\b"}},
        {W::nextDisplay, {124, kControlOptionCommand, kRightArrow}},
        {W::previousDisplay, {123, kControlOptionCommand, kLeftArrow}},
    };
    return table;
}

Shortcut pickerDefault() { return {49, kControlOption, " "}; }
Shortcut undoDefault() { return {6, kControlOption, "z"}; }

std::map<WindowAction, Shortcut> actions() {
    const auto& defaults = defaultActions();
    std::map<WindowAction, Shortcut> out;
    // Walks every action, not just the table's, so that one without a default can still get a
    // shortcut from an override.
    for (WindowAction action : allWindowActions()) {
        auto it = defaults.find(action);
        std::optional<Shortcut> fallback;
        if (it != defaults.end()) fallback = it->second;
        // An action with no result is left out of the map. A cleared leftHalf, stored with key
        // code -1, resolves to nothing and does not fall back to 123.
        if (auto shortcut = ShortcutStore::resolve(rawValue(action), fallback)) out.emplace(action, *shortcut);
    }
    return out;
}

} // namespace halvorin::Shortcuts
