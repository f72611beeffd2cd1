// The Shortcuts tab: one row per shortcut the user can change (every window
// action, then the picker and undo), each with its field and reset, and
// resetting all of them.
#pragma once

#include "core/Shortcut.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace halvorin {

struct ShortcutRow {
    // The shortcut's name in the store.
    std::string name;
    std::string title;
    // Its default; none for an action that has no default.
    std::optional<Shortcut> fallback;
};

class ShortcutsTab {
public:
    // "Click a shortcut and press new keys…", naming the fixed keys as every
    // shortcut is named.
    static std::string intro();

    // The nineteen actions in declaration order, then the picker and undo.
    static const std::vector<ShortcutRow>& rows();

    // Why the row's keys do nothing, when they do not: "Already Halvorin's
    // shortcut for Left Half" when one of our own hot keys has them first,
    // "In use by another program" when the desktop refused them; empty when
    // they work (or the row has none).
    static std::string conflict(const ShortcutRow& row);
    // Whether the row has an entry of its own (a cleared one counts): its
    // reset button works only then.
    static bool isCustomized(const ShortcutRow& row);
    // Back to the row's default.
    void reset(const ShortcutRow& row);
    // Every override goes, cleared ones too.
    void resetAll();
    // After a field stored a shortcut: every row reads the store again.
    void recorded();

    // Grows at every change; the rows show the store as of the latest one.
    int version() const { return m_version; }
    // Told after every change, to show every row afresh.
    std::function<void()> onRebuild;

private:
    void rebuild();
    int m_version = 0;
};

} // namespace halvorin
