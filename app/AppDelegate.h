// The application delegate: start-up in its order, the trust wait, the
// switching of the input components on and off from their settings, the
// global hot keys and the window and URL commands.
#pragma once

#include "core/WindowAction.h"
#include "manipulation/DragSnapper.h"
#include "manipulation/StandInComponents.h"
#include "platform/MainQueue.h"
#include "platform/StatusItem.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace halvorin {

class AppDelegate : public std::enable_shared_from_this<AppDelegate> {
public:
    static constexpr double kTrustPollInterval = 1.5;
    static constexpr double kRestartDelay = 1.0;
    static constexpr double kOfferDelay = 1.0;
    static constexpr double kWelcomeDelay = 0.4;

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
    // Applies the action to the focused window; from the keyboard, with
    // "pickerAfterKeyboard" on, the picker then offers the other side.
    void run(WindowAction action, bool fromKeyboard);
    // Closes an open picker; otherwise opens the switch-side picker over the
    // focused window, or beeps when there is none.
    void switchFocusedSide();
    // Opens the picker for the half of the display opposite the focused window.
    void showPickerForFocusedWindow();
    // Carries out "halvorin:" URLs one after another, in the order given.
    // Anything else, and anything malformed, is ignored.
    void openUrls(const std::vector<std::string>& urls);
    std::vector<platform::MenuItem> menuNeedsUpdate();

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
    void openUrl(const std::string& url);
    void stopComponents();
    void scheduleRestart();

    std::unique_ptr<platform::StatusItem> m_statusItem;
    std::optional<platform::TimerId> m_trustTimer;
};

} // namespace halvorin
