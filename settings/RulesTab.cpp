// The App Rules tab's rows, choices and edits.
#include "settings/RulesTab.h"

#include "platform/Platform.h"

#include <algorithm>

namespace halvorin {

// Shows a copy of the launch rules and edits the stored ones. add() and remove() fetch the stored
// rules, change that set and write it back whole; reread() then refreshes the copy and tells the
// view. rows() looks up names and icons at each call, so they are not part of the copied state.
RulesTab::RulesTab() : m_rules(AppRules::shared().rules()) {}

std::vector<RuleRow> RulesTab::rows() const {
    std::vector<RuleRow> out;
    out.reserve(m_rules.size());
    for (const auto& [bundleID, action] : m_rules) {
        // The row starts out with the identifier as its name and as not located, so a rule whose
        // application is not installed is still listed and can be removed.
        RuleRow row{bundleID, bundleID, {}, false, action};
        // Desktop-entry names carry no suffix to strip: the name is shown as
        // the entry gives it.
        if (auto installed = platform::installedApplications().find(bundleID)) {
            row.located = true;
            if (!installed->name.empty()) row.displayName = installed->name;
            row.icon = installed->icon;
        }
        out.push_back(std::move(row));
    }
    // The rules come ordered by identifier, which settles equal names.
    std::stable_sort(out.begin(), out.end(),
                     [](const RuleRow& a, const RuleRow& b) { return a.displayName < b.displayName; });
    return out;
}

std::vector<AppChoice> RulesTab::apps() {
    auto& workspace = platform::workspace();
    const std::int32_t own = workspace.ownPid();
    std::vector<platform::RunningApplication> running;
    for (auto& app : workspace.runningApplications())
        if (app.activationPolicy == platform::ActivationPolicy::regular && !app.bundleIdentifier.empty() &&
            app.pid != own)
            running.push_back(std::move(app));
    // Sorting comes before duplicates are dropped, so the process whose name sorts first supplies
    // the label of its application.
    std::stable_sort(running.begin(), running.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    std::vector<AppChoice> out;
    out.reserve(running.size());
    for (const auto& app : running) {
        // Several processes of one application (two xterms) are one choice.
        if (std::any_of(out.begin(), out.end(), [&](const AppChoice& c) { return c.bundleID == app.bundleIdentifier; }))
            continue;
        out.push_back({app.bundleIdentifier, app.name.empty() ? app.bundleIdentifier : app.name});
    }
    return out;
}

std::vector<WindowAction> RulesTab::actions() {
    std::vector<WindowAction> out;
    for (WindowAction action : allWindowActions())
        if (action != WindowAction::restore && action != WindowAction::nextDisplay &&
            action != WindowAction::previousDisplay)
            out.push_back(action);
    return out;
}

void RulesTab::add() {
    if (newApp.empty()) return;
    auto& store = AppRules::shared();
    auto stored = store.rules();
    stored[newApp] = newAction;
    store.setRules(stored);
    // Cleared only after it has served as the key above. newAction keeps its value for the next
    // rule.
    newApp.clear();
    reread();
}

void RulesTab::remove(const std::string& bundleID) {
    auto& store = AppRules::shared();
    auto stored = store.rules();
    // Erasing an identifier without a rule changes nothing, but the rules are still written back
    // and the view told.
    stored.erase(bundleID);
    store.setRules(stored);
    reread();
}

void RulesTab::reread() {
    m_rules = AppRules::shared().rules();
    if (onStateChanged) onStateChanged();
}

} // namespace halvorin
