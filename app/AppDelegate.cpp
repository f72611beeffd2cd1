// The application delegate's start-up and input wiring.
#include "app/AppDelegate.h"

#include "app/CrashReporter.h"
#include "engine/AppRules.h"
#include "engine/HotKeyCenter.h"
#include "engine/MacTiling.h"
#include "engine/Prefs.h"
#include "engine/SharedInstance.h"
#include "engine/ShortcutStore.h"
#include "engine/SnapGroups.h"
#include "engine/Updater.h"
#include "picker/AppIndex.h"
#include "picker/SnapPicker.h"
#include "picker/UsageTracker.h"
#include "picker/WindowCapture.h"
#include "platform/Platform.h"
#include "settings/PanelWindows.h"

#include <utility>

namespace halvorin {

namespace {
// Brings the program up at launch, wires the input components, pickers and settings window
// together, and keeps input running as the system changes. Launch installs the callbacks and
// observers first and waits for Accessibility trust last, so a component has its handler before it
// starts. Trust found, a changed setting, a wake or a new screen layout lead back to
// startInputMonitoring, which compares nothing with earlier state and applies the current settings
// afresh. Callbacks that need the delegate hold it weakly, so it must be owned by a shared_ptr.
bool trusted() { return platform::accessibility().isProcessTrusted(false); }
bool setting(std::string_view key) { return platform::defaults().boolForKey(key); }
} // namespace

AppDelegate::AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching() {
    auto& queue = platform::mainQueue();
    // A strong reference would keep the delegate alive for good: it owns doubleTap, whose callback
    // would then own the delegate.
    std::weak_ptr<AppDelegate> weak = weak_from_this();

    // Comes before the first setting is read below.
    Prefs::registerDefaults();

    // May yield nothing, so each later use of m_statusItem is guarded. It is made before
    // registerHotKeys, which ends by rebuilding the menu.
    m_statusItem = platform::current().makeStatusItem();
    if (m_statusItem) {
        if (m_statusItem->hasButton()) m_statusItem->setSymbol("rectangle.split.2x1", "Halvorin");
        m_statusItem->setMenuBuilder([weak] {
            auto self = weak.lock();
            return self ? self->menuNeedsUpdate() : std::vector<platform::MenuItem>{};
        });
        m_statusItem->setMenuWillOpen([weak] {
            if (auto self = weak.lock()) self->menuWillOpen();
        });
    }

    // Runs after a drag has snapped a window. An action without a complement leaves no region to
    // fill, so no picker follows.
    dragSnapper.onSnap = [](const AXWindowRef& window, WindowAction action, const platform::Screen& display) {
        if (!setting(Prefs::key::kPickerAfterDrag)) return;
        auto other = complement(action);
        if (!other) return;
        SnapPicker::shared().showFilling(*other, display, window, false);
    };
    doubleTap.onDoubleTap = [weak] {
        if (auto self = weak.lock()) self->switchFocusedSide();
    };
    switchButton.onClick = [](const AXWindowRef& window) { SnapPicker::shared().replace(window); };
    // A changed setting takes effect at once, but only with trust; without it, the poll in
    // waitForAccessibility starts the components later from the settings of that moment.
    PanelWindows::shared().onPrefsChanged = [weak] {
        auto self = weak.lock();
        if (self && trusted()) self->startInputMonitoring();
    };

    Updater::shared();
    CrashReporter::shared().checkAtLaunch();

    // Both conditions are needed: a user who was welcomed but has since withdrawn trust sees the
    // welcome window again, after 0.4 seconds, in place of the offer after 1 second.
    if (setting(Prefs::key::kWelcomed) && trusted()) {
        queue.after(kOfferDelay, [] {
            MacTiling::askOnceIfNeeded();
            CaptureWarmUp::run();
        });
    } else {
        queue.after(kWelcomeDelay, [] { PanelWindows::shared().showWelcome(); });
    }

    observeSystemChanges();
    // Does not wait for trust. A window command whose key is pressed too early meets the trust
    // check when it runs.
    registerHotKeys();
    platform::current().defaultCenter().addObserver(ShortcutStore::changed, [weak](const platform::UserInfo&) {
        if (auto self = weak.lock()) self->registerHotKeys();
    });
    // The rest of what the menu shows: the rules, and the frontmost
    // application its rule item names.
    auto refresh = [weak](const platform::UserInfo&) {
        if (auto self = weak.lock()) self->refreshMenu();
    };
    platform::current().defaultCenter().addObserver(AppRules::changed, refresh);
    platform::current().workspaceCenter().addObserver(platform::notification::kDidActivateApplication, refresh);
    waitForAccessibility();
}

// Takes down what launch set up. SnapGroups and the hot keys need their own calls because
// stopComponents covers only the delegate's six components.
void AppDelegate::applicationWillTerminate() {
    stopComponents();
    SnapGroups::shared().stop();
    // Takes the centre only if there is one, so the pointer is tested before use.
    if (auto* hotKeys = SharedInstance<HotKeyCenter>::existing()) hotKeys->unregisterAll();
    // The exchange empties the member before the timer is cancelled, so trustTimer() no longer
    // hands out its id.
    if (m_trustTimer) platform::mainQueue().cancel(*std::exchange(m_trustTimer, std::nullopt));
    m_statusItem.reset();
}

// Brings what runs into line with the settings. It does not check trust itself; the callers in
// this file do so first. After a changed setting it is called without a stop before it, so start()
// also reaches components that are already running.
void AppDelegate::startInputMonitoring() {
    auto toggle = [](InputComponent& component, std::string_view key) {
        if (setting(key)) component.start();
        else component.stop();
    };
    toggle(dragSnapper, Prefs::key::kDragSnap);
    toggle(modifierDrag, Prefs::key::kModifierDrag);
    toggle(linkedResize, Prefs::key::kLinkedResize);
    toggle(doubleTap, Prefs::key::kDoubleTapControl);
    toggle(switchButton, Prefs::key::kSwitchButton);
    if (setting(Prefs::key::kSnapGroups)) SnapGroups::shared().start();
    else SnapGroups::shared().stop();
    toggle(dividerHandle, Prefs::key::kDividerHandle);

    AppRules::shared().start();
    UsageTracker::shared().start();
    AppIndex::shared().refreshIfNeeded();
}

// Stops the six components whatever their settings say. SnapGroups, AppRules and UsageTracker are
// left running, so a restart only calls start() on them again.
void AppDelegate::stopComponents() {
    dragSnapper.stop();
    modifierDrag.stop();
    linkedResize.stop();
    doubleTap.stop();
    switchButton.stop();
    dividerHandle.stop();
}

// Restarts input one second after a wake, an unlock or a return to the session. Trust is checked
// when the delay ends, not when it begins. Several notifications in a row each queue a pass of
// their own; each pass stops everything before starting it.
void AppDelegate::scheduleRestart() {
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    platform::mainQueue().after(kRestartDelay, [weak] {
        auto self = weak.lock();
        if (!self || !trusted()) return;
        self->stopComponents();
        self->startInputMonitoring();
        self->registerHotKeys();
    });
}

void AppDelegate::observeSystemChanges() {
    namespace n = platform::notification;
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    auto& platform = platform::current();
    auto restart = [weak](const platform::UserInfo&) {
        if (auto self = weak.lock()) self->scheduleRestart();
    };
    for (auto name : {n::kDidWake, n::kScreensDidWake, n::kSessionDidBecomeActive})
        platform.workspaceCenter().addObserver(name, restart);
    platform.workspaceCenter().addObserver(n::kSessionDidResignActive,
                                           [](const platform::UserInfo&) { SnapPicker::shared().dismiss(false); });
    platform.distributedCenter().addObserver(n::kScreenIsUnlocked, restart);
    // The settings file edited by hand while the program runs: its values
    // are already taken in; what the settings window would restart after
    // the same change restarts now.
    platform.defaultCenter().addObserver(n::kSettingsChangedOutside, [weak](const platform::UserInfo& info) {
        auto self = weak.lock();
        if (!self) return;
        auto keys = info.find("keys");
        if (keys == info.end()) return;
        bool switches = false, shortcuts = false;
        std::string_view rest = keys->second;
        while (!rest.empty()) {
            std::string_view key = rest.substr(0, rest.find('\n'));
            // For "a\nb" the first turn takes "a" and removes two characters, leaving "b". The
            // last key has no newline after it, so its size plus one would be 2 with only 1 left;
            // min keeps remove_prefix within the view.
            rest.remove_prefix(std::min(rest.size(), key.size() + 1));
            switches = switches || Prefs::isSwitch(key);
            shortcuts = shortcuts || key == ShortcutStore::kDefaultsKey;
        }
        if (switches && trusted()) self->startInputMonitoring();
        // Posting goes through the observer set at launch, which registers the hot keys again.
        if (shortcuts) platform::current().defaultCenter().post(ShortcutStore::changed);
    });
    // Unlike a wake, a screen change restarts input at once, after the picker laid out for the old
    // screens is gone.
    platform.defaultCenter().addObserver(n::kDidChangeScreenParameters, [weak](const platform::UserInfo&) {
        auto self = weak.lock();
        if (!self) return;
        SnapPicker::shared().dismiss(false);
        SnapGroups::shared().intactGroups();
        self->recoverInput();
    });
}

// Starts input now if trust is there; otherwise the call with true prompts once and a timer looks
// every 1.5 seconds. The polls go through trusted(), which passes false, so they do not prompt
// again.
void AppDelegate::waitForAccessibility() {
    if (platform::accessibility().isProcessTrusted(true)) {
        startInputMonitoring();
        return;
    }
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    m_trustTimer = platform::mainQueue().every(kTrustPollInterval, [weak] {
        auto self = weak.lock();
        if (!self || !trusted()) return;
        if (self->m_trustTimer) platform::mainQueue().cancel(*self->m_trustTimer);
        self->startInputMonitoring();
        // The grant item goes.
        self->refreshMenu();
    });
}

void AppDelegate::recoverInput() {
    if (!trusted()) return;
    stopComponents();
    startInputMonitoring();
    registerHotKeys();
}

void AppDelegate::refreshMenu() {
    if (m_statusItem) m_statusItem->rebuildMenu();
}

} // namespace halvorin
