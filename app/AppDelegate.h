// The application delegate: start-up in its order, the trust wait, the
// switching of the input components on and off from their settings, the
// global hot keys and the window and URL commands.
#pragma once

#include "core/CommandUrl.h"

#include "core/WindowAction.h"
#include "engine/AXWindow.h"
#include "manipulation/DividerHandle.h"
#include "manipulation/DragSnapper.h"
#include "manipulation/LinkedResize.h"
#include "manipulation/ModifierDrag.h"
#include "manipulation/SideSwitcher.h"
#include "platform/MainQueue.h"
#include "platform/StatusItem.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace halvorin {

class AppDelegate : public std::enable_shared_from_this<AppDelegate> {
public:
    static constexpr double kTrustPollInterval = 1.5;
    static constexpr double kRestartDelay = 1.0;
    static constexpr double kOfferDelay = 1.0;
    static constexpr double kWelcomeDelay = 0.4;
    // Window commands chosen in the menu wait for it to close.
    static constexpr double kMenuCommandDelay = 0.1;

    // The six input components, created idle in this order.
    AppDelegate();

    // The launch sequence; call once the event loop runs.
    void applicationDidFinishLaunching();
    // The end, while the platform and the Qt application still exist: the
    // input components stop, the hot keys are given back, the timers and
    // the tray icon go.
    void applicationWillTerminate();
    // Starts or stops each input component from its switch, then the
    // services that watch applications.
    void startInputMonitoring();
    void observeSystemChanges();
    void waitForAccessibility();
    // When trusted: stops the six components, starts monitoring again and
    // registers the hot keys again.
    void recoverInput();
    // Rebuilds every hot-key registration from the current shortcuts: the
    // actions, the nine layout keys, the picker and undo.
    void registerHotKeys();

    // --- Window commands. Those that act on the focused window show the
    // Accessibility prompt instead when trust is missing.
    // A `target` stands in for the focused window (the menu's commands act
    // on the window that had the focus when the menu opened).
    // Applies the action to the focused window; from the keyboard, with
    // "pickerAfterKeyboard" on, the picker then offers the other side.
    void run(WindowAction action, bool fromKeyboard, AXWindowRef target = nullptr);
    // Closes an open picker; otherwise opens the switch-side picker over the
    // focused window, or beeps when there is none.
    void switchFocusedSide(AXWindowRef target = nullptr);
    // Opens the picker for the half of the display opposite the focused window.
    void showPickerForFocusedWindow(AXWindowRef target = nullptr);
    // Carries out "halvorin:" URLs one after another, in the order given.
    // A URL that is no command runs nothing; it and a command that fails
    // are said on standard error.
    void openUrls(const std::vector<std::string>& urls);
    // Carries out one URL command and says what became of it: a URL that
    // is no command runs nothing (status 2), a layout that could not be
    // written to its file fails (status 1).
    CommandOutcome openUrl(const std::string& url);

    // --- The tray menu: the whole model, rebuilt at every opening and
    // whenever its inputs change (refreshMenu).
    std::vector<platform::MenuItem> menuNeedsUpdate();
    platform::MenuItem layoutsItem();
    platform::MenuItem rulesItem();
    // Remembers the focused window (not one of ours) as the target of the
    // menu's window commands.
    void menuWillOpen();
    // Asks the tray to rebuild the menu now.
    void refreshMenu();
    // The menu's items.
    void menuAction(WindowAction action);
    void menuPicker();
    void menuUndo();
    void menuSwitchSide();
    void restoreLayout(const std::string& id);
    void deleteLayout(const std::string& id);
    // The naming dialog, then the save.
    void saveLayout();
    // {bundle identifier, action case name}; an empty or unknown name
    // removes the rule; any other shape does nothing.
    void setRule(const std::vector<std::string>& rule);
    void openSettings();
    void checkUpdates();
    void copyDiagnostics();
    void showAbout();
    void openAccessibilitySettings();
    // "Layout n" for the smallest n from the count of layouts plus one that
    // no layout is named yet.
    static std::string automaticLayoutName();

    DragSnapper dragSnapper;
    ModifierDrag modifierDrag;
    LinkedResize linkedResize;
    DoubleTapControl doubleTap;
    SwitchButton switchButton;
    DividerHandle dividerHandle;

    platform::StatusItem* statusItem() const { return m_statusItem.get(); }
    std::optional<platform::TimerId> trustTimer() const { return m_trustTimer; }

private:
    // False, after asking for the permission, when Accessibility is missing.
    static bool passesTrustGate();
    void stopComponents();
    void scheduleRestart();
    // Tells the user of combinations refused by the last registration pass
    // that were not reported before: once on standard error and once as a
    // desktop notification, whatever passes follow (after a wake, say) and
    // at whichever start; those that one of our own hot keys holds apart
    // from those another program holds.
    void reportNewHotKeyFailures();
    // The remembered target once, if that window still exists.
    AXWindowRef takeMenuTarget();
    // The target itself, else the focused window.
    static AXWindowRef targetOrFocused(AXWindowRef target);

    std::unique_ptr<platform::StatusItem> m_statusItem;
    AXWindowRef m_menuTarget;
    std::optional<platform::TimerId> m_trustTimer;
    // "Name (Ctrl+Alt+Left)" of every refused combination reported and still
    // refused.
    std::set<std::string> m_reportedHotKeyFailures;
};

} // namespace halvorin
