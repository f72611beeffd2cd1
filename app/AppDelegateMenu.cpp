// The tray menu: built from the current trust, shortcuts, layouts, rules and
// hot-key failures every time it opens, and again whenever one of those
// changes (some trays read the menu without saying that it opens).
#include "app/AppDelegate.h"

#include "app/LayoutStore.h"
#include "engine/AppRules.h"
#include "engine/HotKeyCenter.h"
#include "engine/ShortcutStore.h"
#include "engine/Shortcuts.h"
#include "engine/Updater.h"
#include "platform/Platform.h"
#include "platform/Version.h"

#include <algorithm>

namespace halvorin {

namespace {

using platform::MenuItem;

// Builds the tray menu as a plain list of items, read afresh from trust, shortcuts, layouts, rules
// and hot-key failures. menuNeedsUpdate sets the order and takes the two larger submenus from
// layoutsItem and rulesItem; the small helpers here fill in single items. Nothing is kept between
// builds, so a change shows only after the next one. Actions that call the delegate hold it weakly
// and carry copies of the ids or actions they need, because the lists they came from may have
// changed by the time of the click.
MenuItem item(std::string title, std::function<void()> action, std::string keyEquivalent = {}) {
    MenuItem out;
    out.title = std::move(title);
    out.action = std::move(action);
    out.keyEquivalent = std::move(keyEquivalent);
    return out;
}

// For lines that only inform: no action is set and the item cannot be chosen.
MenuItem disabled(std::string title) {
    MenuItem out;
    out.title = std::move(title);
    out.enabled = false;
    return out;
}

MenuItem submenu(std::string title, std::vector<MenuItem> items) {
    MenuItem out;
    out.title = std::move(title);
    out.submenu = std::move(items);
    return out;
}

// Without a shortcut the text is empty, and the item is still listed.
std::string keyText(const std::optional<Shortcut>& shortcut) { return shortcut ? shortcut->display() : std::string(); }

// Each row becomes a block of the menu with a separator after it. Rows have room for five, and
// shorter ones are filled up with zero-valued entries that must not be read as actions.
constexpr WindowAction kActionGroups[][5] = {
    {WindowAction::leftHalf, WindowAction::rightHalf, WindowAction::topHalf, WindowAction::bottomHalf},
    {WindowAction::topLeft, WindowAction::topRight, WindowAction::bottomLeft, WindowAction::bottomRight},
    {WindowAction::firstThird, WindowAction::centerThird, WindowAction::lastThird, WindowAction::firstTwoThirds,
     WindowAction::lastTwoThirds},
    {WindowAction::maximize, WindowAction::almostMaximize, WindowAction::center, WindowAction::restore},
    {WindowAction::nextDisplay, WindowAction::previousDisplay},
};
// Gives the real length of each row above, in the same order. A row that gains or loses an action
// needs its number changed too: too small hides an action, too large shows a filler entry.
constexpr std::size_t kGroupSizes[] = {4, 4, 5, 4, 2};

// The regions a rule can name from the menu; the others (the top and bottom
// halves, restore, the display moves) are not offered.
constexpr WindowAction kRuleActions[] = {
    WindowAction::leftHalf,       WindowAction::rightHalf,      WindowAction::firstThird,    WindowAction::centerThird,
    WindowAction::lastThird,      WindowAction::firstTwoThirds, WindowAction::lastTwoThirds, WindowAction::topLeft,
    WindowAction::topRight,       WindowAction::bottomLeft,     WindowAction::bottomRight,   WindowAction::maximize,
    WindowAction::almostMaximize, WindowAction::center,
};

} // namespace

// Returns the complete menu, top to bottom, for the tray to show. It only reads state and changes
// none of the delegate's own, so it can run as often as the tray asks.
std::vector<MenuItem> AppDelegate::menuNeedsUpdate() {
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    // Each action holds the delegate weakly: a menu outliving it does nothing.
    auto act = [weak](auto method) {
        // Wraps a member function without arguments as a menu action, which calls it only if the
        // delegate still exists.
        return [weak, method] {
            if (auto self = weak.lock()) ((*self).*method)();
        };
    };
    std::vector<MenuItem> menu;

    // Asks with false, so that building the menu never brings up the system prompt.
    if (!platform::accessibility().isProcessTrusted(false)) {
        menu.push_back(item("\u26A0\uFE0E Grant Accessibility Access…", act(&AppDelegate::openAccessibilitySettings)));
        menu.push_back(MenuItem::separatorItem());
    }

    // Fetched once for all the lookups in the loop. An action missing from the map has no shortcut
    // and gets an empty key text.
    const auto shortcuts = Shortcuts::actions();
    for (std::size_t g = 0; g < std::size(kActionGroups); ++g) {
        for (std::size_t i = 0; i < kGroupSizes[g]; ++i) {
            const WindowAction action = kActionGroups[g][i];
            auto found = shortcuts.find(action);
            std::optional<Shortcut> shortcut;
            if (found != shortcuts.end()) shortcut = found->second;
            menu.push_back(item(
                std::string(title(action)),
                [weak, action] {
                    if (auto self = weak.lock()) self->menuAction(action);
                },
                keyText(shortcut)));
        }
        menu.push_back(MenuItem::separatorItem());
    }

    // Resolved by the same call as in registerHotKeys, so the key shown is the one asked for
    // there; the undo item follows the same rule.
    menu.push_back(item("Pick Window for Other Half", act(&AppDelegate::menuPicker),
                        keyText(ShortcutStore::resolve(Shortcuts::kPickerName, Shortcuts::pickerDefault()))));
    menu.push_back(item("Undo Last Move", act(&AppDelegate::menuUndo),
                        keyText(ShortcutStore::resolve(Shortcuts::kUndoName, Shortcuts::undoDefault()))));
    // The double tap of Control, written as a sequence of two keys is.
    const std::string control(modifierName(modifier::kControl));
    // The double tap is no registered shortcut, so it is written into the title instead of the key
    // text.
    MenuItem switchSide = item("Switch This Side…    " + control + ", " + control, act(&AppDelegate::menuSwitchSide));
    switchSide.toolTip = "Double-tap " + control + ", or click the ⇄ Switch button on a snapped window's title bar";
    menu.push_back(switchSide);
    menu.push_back(MenuItem::separatorItem());

    menu.push_back(layoutsItem());
    menu.push_back(rulesItem());
    MenuItem settings = item("Settings…", act(&AppDelegate::openSettings), keysText(modifier::kCommand, ","));
    // Marks a key that belongs to the open menu; registerHotKeys sets up no global hot key for it.
    // Quit is marked likewise.
    settings.keyInMenuOnly = true;
    menu.push_back(settings);
    if (Updater::shared().controller()) menu.push_back(item("Check for Updates…", act(&AppDelegate::checkUpdates)));
    menu.push_back(MenuItem::separatorItem());

    // These come from the latest registration pass, which rebuilds the menu when it ends. The
    // title gives their number and the tooltip their names, separated by commas.
    const auto& failures = HotKeyCenter::shared().failures();
    if (!failures.empty()) {
        MenuItem failed = disabled("Shortcuts in use by another app: " + std::to_string(failures.size()));
        for (std::size_t i = 0; i < failures.size(); ++i) failed.toolTip += (i ? ", " : "") + failures[i];
        menu.push_back(failed);
    }
    menu.push_back(item("Copy Diagnostics", act(&AppDelegate::copyDiagnostics)));
    menu.push_back(item(std::string("About ") + info::kName, act(&AppDelegate::showAbout)));
    // Needs no delegate, so it calls the platform directly.
    MenuItem quit = item(
        std::string("Quit ") + info::kName, [] { platform::current().terminate(); }, keysText(modifier::kCommand, "Q"));
    quit.keyInMenuOnly = true;
    menu.push_back(quit);
    return menu;
}

// Lists the saved layouts in stored order, then the save command, then a Delete submenu. With no
// layouts a disabled line takes the place of the list and the Delete submenu is left out.
MenuItem AppDelegate::layoutsItem() {
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    const auto& layouts = LayoutStore::shared().layouts();
    std::vector<MenuItem> items;
    for (std::size_t i = 0; i < layouts.size(); ++i) {
        const SavedLayout& layout = layouts[i];
        // "(1 windows)" as well: the count is a figure, not a phrase.
        std::string title = layout.name + "  (" + std::to_string(layout.windows.size()) + " windows)";
        // Follows the numbering of the fixed hot keys: the layout at index 0 shows digit 1, and
        // those beyond the last layout key show none.
        std::string key = i < Shortcuts::layoutKeyCodes.size()
                              ? keysText(Shortcuts::kLayoutModifiers, std::to_string(i + 1))
                              : std::string();
        // Holds the id, not the position, so an item still means the same layout if the list
        // changes before the click.
        items.push_back(item(
            std::move(title),
            [weak, id = layout.id] {
                if (auto self = weak.lock()) self->restoreLayout(id);
            },
            std::move(key)));
    }
    if (layouts.empty()) items.push_back(disabled("No saved layouts"));
    items.push_back(MenuItem::separatorItem());
    items.push_back(item("Save Current Layout…", [weak] {
        if (auto self = weak.lock()) self->saveLayout();
    }));
    if (!layouts.empty()) {
        std::vector<MenuItem> deletes;
        deletes.reserve(layouts.size());
        for (const SavedLayout& layout : layouts)
            deletes.push_back(item(layout.name, [weak, id = layout.id] {
                if (auto self = weak.lock()) self->deleteLayout(id);
            }));
        items.push_back(submenu("Delete", std::move(deletes)));
    }
    return submenu("Layouts", std::move(items));
}

// Offers a choice of regions for the frontmost application, then lists the existing rules, each
// with a way to remove it. The first part is left out when no application is in front, when it has
// no bundle identifier or when it is our own.
MenuItem AppDelegate::rulesItem() {
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    // Makes the action for one pair of application and region. An empty region name removes the
    // rule, which is how both "Nowhere" and "Remove Rule" work.
    auto setter = [weak](std::string bundleID, std::string actionName) {
        return [weak, bundleID = std::move(bundleID), actionName = std::move(actionName)] {
            if (auto self = weak.lock()) self->setRule({bundleID, actionName});
        };
    };
    const AppRules::Rules rules = AppRules::shared().rules();
    std::vector<MenuItem> items;

    auto& workspace = platform::workspace();
    auto front = workspace.frontmostApplication();
    // Our own windows (the settings window) get no rule: neither by our id
    // nor, whatever the desktop calls us, by our process.
    if (front && !front->bundleIdentifier.empty() && front->bundleIdentifier != info::kIdentifier &&
        front->pid != workspace.ownPid()) {
        const std::string& id = front->bundleIdentifier;
        auto current = rules.find(id);
        std::vector<MenuItem> choices;
        MenuItem none = item("Nowhere (No Rule)", setter(id, ""));
        none.checked = current == rules.end();
        choices.push_back(none);
        choices.push_back(MenuItem::separatorItem());
        for (WindowAction action : kRuleActions) {
            MenuItem choice = item(std::string(title(action)), setter(id, std::string(rawValue(action))));
            // The check mark follows the stored rule. A rule for a region not offered here, such
            // as the top half, leaves every choice unchecked, "Nowhere" included, yet still
            // appears in the list below.
            choice.checked = current != rules.end() && current->second == action;
            choices.push_back(choice);
        }
        // The name is for display only; the rule itself is kept under the identifier.
        const std::string name = front->name.empty() ? id : front->name;
        items.push_back(submenu("When " + name + " Opens, Put It In", std::move(choices)));
        items.push_back(MenuItem::separatorItem());
    }

    // Pairs each rule with its display name, because the rules are keyed by identifier but shown
    // by name.
    struct Listed {
        std::string name;
        std::string bundleID;
        WindowAction action;
    };
    std::vector<Listed> listed;
    // An application whose name cannot be found is listed, and sorted, under its identifier.
    for (const auto& [bundleID, action] : rules)
        listed.push_back({workspace.applicationName(bundleID).value_or(bundleID), bundleID, action});
    // Names are compared by character value, so "Zed" comes before "alpha". Equal names keep the
    // order in which the rules were read.
    std::stable_sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) { return a.name < b.name; });
    for (const Listed& rule : listed) {
        items.push_back(submenu(rule.name + " → " + std::string(title(rule.action)),
                                {item("Remove Rule", setter(rule.bundleID, ""))}));
    }
    if (rules.empty()) items.push_back(disabled("No rules yet"));
    return submenu("App Rules", std::move(items));
}

} // namespace halvorin
