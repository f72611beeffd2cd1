// What the tray menu's items do, and the dialog that names a new layout.
#include "app/AppDelegate.h"

#include "app/Diagnostics.h"
#include "app/LayoutStore.h"
#include "engine/AppRules.h"
#include "engine/Shortcuts.h"
#include "engine/Updater.h"
#include "engine/WindowManager.h"
#include "platform/Platform.h"
#include "platform/Version.h"
#include "settings/PanelWindows.h"

#include <algorithm>

namespace halvorin {

namespace {

std::string trimSpacesAndTabs(const std::string& text) {
    // Line breaks are part of a name the user typed; only blanks go.
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace

std::string AppDelegate::automaticLayoutName() {
    auto& store = LayoutStore::shared();
    // Counting alone can name an existing layout (three saved, the first
    // deleted: "Layout 3" is still there), and saving under that name would
    // replace it: take the first free number from the count on.
    for (std::size_t n = store.layouts().size() + 1;; ++n) {
        std::string name = "Layout " + std::to_string(n);
        if (!store.layout(name)) return name;
    }
}

void AppDelegate::menuWillOpen() {
    AXWindowRef focused = AXWindow::focused();
    // A tray whose click gives the focus to our own menu must not make the
    // menu its own target.
    if (focused && focused->pid() == platform::workspace().ownPid()) focused = nullptr;
    m_menuTarget = focused;
}

AXWindowRef AppDelegate::takeMenuTarget() {
    AXWindowRef target = std::move(m_menuTarget);
    m_menuTarget = nullptr;
    // Closed in the meantime: the focused window, as without a remembered one.
    if (target && !target->readFrame()) return nullptr;
    return target;
}

void AppDelegate::menuAction(WindowAction action) {
    // The delay lets the menu close before the command acts on the window.
    platform::mainQueue().after(
        kMenuCommandDelay, [self = shared_from_this(), action] { self->run(action, false, self->takeMenuTarget()); });
}

void AppDelegate::menuPicker() {
    platform::mainQueue().after(
        kMenuCommandDelay, [self = shared_from_this()] { self->showPickerForFocusedWindow(self->takeMenuTarget()); });
}

void AppDelegate::menuSwitchSide() {
    platform::mainQueue().after(kMenuCommandDelay,
                                [self = shared_from_this()] { self->switchFocusedSide(self->takeMenuTarget()); });
}

void AppDelegate::menuUndo() { WindowManager::shared().undo(); }

void AppDelegate::restoreLayout(const std::string& id) {
    auto& store = LayoutStore::shared();
    const auto& layouts = store.layouts();
    auto it = std::find_if(layouts.begin(), layouts.end(), [&](const SavedLayout& l) { return l.id == id; });
    if (it != layouts.end()) store.restore(*it);
}

void AppDelegate::deleteLayout(const std::string& id) {
    LayoutStore::shared().deleteLayout(id);
    refreshMenu();
}

void AppDelegate::saveLayout() {
    platform::Alert alert;
    alert.message = "Save Current Layout";
    alert.informativeText = "Saves every visible window's app and position. Restore it from the menu or with " +
                            modifiersText(Shortcuts::kLayoutModifiers) + " + its number.";
    alert.textField = platform::AlertTextField{"e.g. Coding", {}, 260, 24};
    alert.buttons = {"Save", "Cancel"};
    alert.cancelButton = 1;
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    platform::current().alerts().show(alert, [weak](const platform::AlertAnswer& answer) {
        auto self = weak.lock();
        if (!self || answer.button != 0) return;
        std::string name = trimSpacesAndTabs(answer.text);
        // Counted when the answer comes, not when the dialog opened.
        if (name.empty()) name = automaticLayoutName();
        LayoutStore::shared().saveCurrent(name);
        self->refreshMenu();
    });
}

void AppDelegate::setRule(const std::vector<std::string>& rule) {
    if (rule.size() != 2) return;
    auto rules = AppRules::shared().rules();
    if (auto action = windowActionFromRawValue(rule[1])) rules[rule[0]] = *action;
    else rules.erase(rule[0]);
    // Posts the change the menu rebuilds on.
    AppRules::shared().setRules(rules);
}

void AppDelegate::openSettings() { PanelWindows::shared().showSettings(); }

void AppDelegate::checkUpdates() {
    if (auto* controller = Updater::shared().controller()) controller->checkForUpdates();
}

void AppDelegate::copyDiagnostics() { platform::pasteboard().setString(diagnosticsText()); }

void AppDelegate::showAbout() {
    platform::Alert about;
    about.message = info::kName;
    about.informativeText = std::string("Version ") + info::kVersion;
    about.buttons = {"OK"};
    about.cancelButton = 0;
    platform::current().alerts().show(about, {});
}

void AppDelegate::openAccessibilitySettings() {
    // There is no settings pane for this on X11: the prompt itself says
    // what is missing (a window manager that follows the EWMH rules).
    platform::accessibility().isProcessTrusted(true);
}

} // namespace halvorin
