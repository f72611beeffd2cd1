// The App Rules tab: the launch rules with their applications' names and
// icons, and adding or removing one. Every edit starts from the stored rules
// and writes them back whole, so that it keeps what the tray menu changed
// meanwhile.
#pragma once

#include "core/WindowAction.h"
#include "engine/AppRules.h"

#include <functional>
#include <string>
#include <vector>

namespace halvorin {

// One rule as the list shows it.
struct RuleRow {
    std::string bundleID;
    // The installed application's name, else the identifier itself.
    std::string displayName;
    // Its icon: a name in the icon theme or an absolute file; empty when the
    // application is not installed (or names none).
    std::string icon;
    // Whether the application could be found at all: only then is an icon shown.
    bool located = false;
    WindowAction action = WindowAction::rightHalf;
};

// One entry of the App picker.
struct AppChoice {
    std::string bundleID;
    // The running application's name, else its identifier.
    std::string label;
};

class RulesTab {
public:
    static constexpr const char* kIntro = "When an app opens, put its windows here automatically.";
    static constexpr const char* kEmpty = "No rules yet";
    static constexpr const char* kChooseApp = "Choose an app…";

    // Takes the stored rules once; afterwards only its own edits read them again.
    RulesTab();

    // The rules, ordered by display name (case-sensitive), then identifier.
    std::vector<RuleRow> rows() const;
    // The running applications the user may pick: regular ones with an
    // identifier, never this program (known by its process: its windows and
    // its identifier need not agree), ordered by name (case-sensitive).
    static std::vector<AppChoice> apps();
    // The actions a rule may take, in their usual order: every one but
    // restoring and moving to another display.
    static std::vector<WindowAction> actions();

    // The chosen application ("" for none) and action of the add row.
    std::string newApp;
    WindowAction newAction = WindowAction::rightHalf;
    bool canAdd() const { return !newApp.empty(); }
    // Stores newApp → newAction over the stored rules (replacing a rule the
    // application had), then empties the choice of application.
    void add();
    // Removes the stored rule of `bundleID`, keeping every other.
    void remove(const std::string& bundleID);

    const AppRules::Rules& rules() const { return m_rules; }
    // Told after each add or remove, to show the rules afresh.
    std::function<void()> onStateChanged;

private:
    void reread();
    AppRules::Rules m_rules;
};

} // namespace halvorin
