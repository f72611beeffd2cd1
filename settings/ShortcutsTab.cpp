// The Shortcuts tab's rows and resets.
#include "settings/ShortcutsTab.h"

#include "core/WindowAction.h"
#include "engine/ShortcutStore.h"
#include "engine/Shortcuts.h"
#include "platform/Platform.h"

namespace halvorin {

const std::vector<ShortcutRow>& ShortcutsTab::rows() {
    static const std::vector<ShortcutRow> all = [] {
        std::vector<ShortcutRow> out;
        const auto& defaults = Shortcuts::defaultActions();
        for (WindowAction action : allWindowActions()) {
            auto found = defaults.find(action);
            out.push_back({std::string(rawValue(action)), std::string(title(action)),
                           found == defaults.end() ? std::nullopt : std::optional<Shortcut>(found->second)});
        }
        out.push_back({std::string(Shortcuts::kPickerName), "Pick Window for Other Half", Shortcuts::pickerDefault()});
        out.push_back({std::string(Shortcuts::kUndoName), "Undo Last Move", Shortcuts::undoDefault()});
        return out;
    }();
    return all;
}

bool ShortcutsTab::isCustomized(const ShortcutRow& row) { return ShortcutStore::isCustomized(row.name); }

void ShortcutsTab::reset(const ShortcutRow& row) {
    ShortcutStore::reset(row.name);
    rebuild();
}

void ShortcutsTab::resetAll() {
    platform::defaults().remove(ShortcutStore::kDefaultsKey);
    platform::current().defaultCenter().post(ShortcutStore::changed);
    rebuild();
}

void ShortcutsTab::recorded() { rebuild(); }

void ShortcutsTab::rebuild() {
    ++m_version;
    if (onRebuild) onRebuild();
}

} // namespace halvorin
