// The application delegate: start-up in its order, the trust wait, and the
// switching of the input components on and off from their settings.
#pragma once

#include "manipulation/StandInComponents.h"
#include "platform/MainQueue.h"
#include "platform/StatusItem.h"

#include <memory>
#include <optional>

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
    // Starts or stops each input component from its switch, then the
    // services that watch applications.
    void startInputMonitoring();
    void observeSystemChanges();
    void waitForAccessibility();
    // When trusted: stops the six components, starts monitoring again and
    // registers the hot keys again.
    void recoverInput();
    void registerHotKeys();
    void switchFocusedSide();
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
    void stopComponents();
    void scheduleRestart();

    std::unique_ptr<platform::StatusItem> m_statusItem;
    std::optional<platform::TimerId> m_trustTimer;
};

} // namespace halvorin
