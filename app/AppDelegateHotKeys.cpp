// The delegate's hot keys: every registration rebuilt from the current
// shortcuts and the fixed layout keys.
#include "app/AppDelegate.h"

#include "app/LayoutStore.h"
#include "engine/HotKeyCenter.h"
#include "engine/ShortcutStore.h"
#include "engine/Shortcuts.h"
#include "engine/WindowManager.h"
#include "platform/Platform.h"

namespace halvorin {

void AppDelegate::registerHotKeys() {
    auto& center = HotKeyCenter::shared();
    center.unregisterAll();
    std::weak_ptr<AppDelegate> weak = weak_from_this();

    for (const auto& [action, shortcut] : Shortcuts::actions()) {
        center.registerHotKey(shortcut, std::string(title(action)), [weak, action = action] {
            if (auto self = weak.lock()) self->run(action, true);
        });
    }

    // The layout keys are fixed: Control+Option+Command with the digits 1 to 9.
    for (std::size_t i = 0; i < Shortcuts::layoutKeyCodes.size(); ++i) {
        Shortcut shortcut{Shortcuts::layoutKeyCodes[i], Shortcuts::kLayoutModifiers, std::to_string(i + 1)};
        center.registerHotKey(shortcut, "Layout " + std::to_string(i + 1), [i] {
            const auto& layouts = LayoutStore::shared().layouts();
            if (i < layouts.size()) LayoutStore::shared().restore(layouts[i]);
            else platform::workspace().beep();
        });
    }

    if (auto picker = ShortcutStore::resolve(Shortcuts::kPickerName, Shortcuts::pickerDefault())) {
        center.registerHotKey(*picker, "Window Picker", [weak] {
            if (auto self = weak.lock()) self->showPickerForFocusedWindow();
        });
    }
    if (auto undo = ShortcutStore::resolve(Shortcuts::kUndoName, Shortcuts::undoDefault()))
        center.registerHotKey(*undo, "Undo", [] { WindowManager::shared().undo(); });
    reportNewHotKeyFailures();
    // New shortcuts and new failures both show in the menu.
    refreshMenu();
}

void AppDelegate::reportNewHotKeyFailures() {
    const auto& center = HotKeyCenter::shared();
    std::string fresh;
    std::size_t count = 0;
    for (std::size_t i = 0; i < center.failures().size(); ++i) {
        std::string text = center.failures()[i] + " (" + center.failedKeys()[i] + ")";
        if (!m_reportedHotKeyFailures.insert(text).second) continue;
        fresh += (fresh.empty() ? "" : ", ") + text;
        ++count;
    }
    if (count == 0) return;
    platform::DesktopNotification notification{"Shortcuts in use by another app: " + std::to_string(count),
                                               fresh + ". Another program (often the window manager) holds " +
                                                   (count == 1 ? "it" : "them") +
                                                   "; choose other keys in Halvorin's settings.",
                                               true};
    platform::printOnStandardError(notification);
    platform::desktopNotifications().show(notification);
}

} // namespace halvorin
