// The Shortcuts tab's rows and resets.
#include "settings/ShortcutsTab.h"

#include "core/WindowAction.h"
#include "engine/HotKeyCenter.h"
#include "engine/SharedInstance.h"
#include "engine/ShortcutStore.h"
#include "engine/Shortcuts.h"
#include "platform/Platform.h"

namespace halvorin {

// Supplies the shortcut rows with the state each one shows, and takes overrides back. The rows are
// one shared list built on first use, while conflicts and customisation are looked up by the row's
// name at every call. The resets change the store first and end, like recorded(), in rebuild(),
// which raises the version before it tells the listener.
std::string ShortcutsTab::intro() {
    return "Click a shortcut and press new keys. Delete clears it, Esc cancels. Double-tap " +
           std::string(modifierName(modifier::kControl)) + " and " + keysText(Shortcuts::kLayoutModifiers, "1–9") +
           " (layouts) are fixed.";
}

const std::vector<ShortcutRow>& ShortcutsTab::rows() {
    static const std::vector<ShortcutRow> all = [] {
        std::vector<ShortcutRow> out;
        const auto& defaults = Shortcuts::defaultActions();
        for (WindowAction action : allWindowActions()) {
            // An action without a default still gets a row, with an empty fallback, so the user
            // can give it keys.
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

std::string ShortcutsTab::conflict(const ShortcutRow& row) {
    const auto* center = SharedInstance<HotKeyCenter>::existing();
    // Without a hot key centre there is no failure to report, and the row counts as free of
    // conflict.
    const HotKeyFailure* failure = center ? center->failureOf(row.name) : nullptr;
    if (!failure) return {};
    if (!failure->heldBy.empty()) return "Already Halvorin's shortcut for " + failure->heldBy;
    return "In use by another program";
}

bool ShortcutsTab::isCustomized(const ShortcutRow& row) { return ShortcutStore::isCustomized(row.name); }

void ShortcutsTab::reset(const ShortcutRow& row) {
    ShortcutStore::reset(row.name);
    rebuild();
}

void ShortcutsTab::resetAll() {
    // This bypasses the store's own functions, so the change is posted here, after the removal:
    // listeners then read the defaults, not the old overrides.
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
