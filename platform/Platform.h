// The platform layer: the one way the program reaches the desktop, the
// clock and the disk. A backend (the X11 desktop or the simulated one) is
// installed at start-up; tests install a fresh simulated desktop each.
#pragma once

#include "platform/Accessibility.h"
#include "platform/Alerts.h"
#include "platform/Defaults.h"
#include "platform/DesktopNotifications.h"
#include "platform/HotKeys.h"
#include "platform/Input.h"
#include "platform/InstalledApplications.h"
#include "platform/LoginItem.h"
#include "platform/MainQueue.h"
#include "platform/Notifications.h"
#include "platform/Panel.h"
#include "platform/Pasteboard.h"
#include "platform/PointerTap.h"
#include "platform/Screens.h"
#include "platform/Sharing.h"
#include "platform/StatusItem.h"
#include "platform/SystemTiling.h"
#include "platform/WindowCapture.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"

#include <filesystem>
#include <memory>

namespace halvorin::platform {

class Platform {
public:
    virtual ~Platform() = default;

    virtual Accessibility& accessibility() = 0;
    virtual WindowServer& windowServer() = 0;
    virtual Screens& screens() = 0;
    virtual Workspace& workspace() = 0;
    virtual Defaults& defaults() = 0;
    virtual MainQueue& mainQueue() = 0;
    virtual std::unique_ptr<Panel> makePanel() = 0;
    // Whether panels can be shown here: a process without a graphical
    // application (a tool, a test harness) has none to show them with.
    virtual bool canShowPanels() const { return true; }
    // The tray icon; null where the desktop has no tray.
    virtual std::unique_ptr<StatusItem> makeStatusItem() { return nullptr; }
    // Ends the program (the event loop returns).
    virtual void terminate() {}
    // Global hot keys; a desktop without them refuses every registration.
    virtual HotKeys& hotKeys() { return m_noHotKeys; }
    // Mouse and keyboard monitors and taps; a desktop without them delivers nothing.
    virtual Input& input() { return m_noInput; }
    // Pointer presses with a modifier combination, before any window sees
    // them; a desktop without them refuses every tap.
    virtual PointerTap& pointerTap() { return m_noPointerTap; }
    // The general pasteboard; a desktop without a clipboard keeps one in memory.
    virtual Pasteboard& pasteboard() { return m_memoryPasteboard; }
    // Alerts, one at a time; a desktop that cannot show them answers each
    // with its cancel button.
    virtual Alerts& alerts() { return m_unattendedAlerts; }
    // The window manager's own edge tiling; a desktop without one has none.
    virtual SystemTiling& systemTiling() { return m_noSystemTiling; }
    // Mail and the file manager; a desktop without them composes nothing.
    virtual Sharing& sharing() { return m_recordingSharing; }
    // Where our own crash reports are written and looked for.
    virtual std::filesystem::path crashReportsFolder();
    // Where the program keeps its data files (the saved layouts); empty:
    // nowhere, they live in memory only.
    virtual std::filesystem::path dataFolder();
    // The applications installed for the user; a desktop without them lists none.
    virtual InstalledApplications& installedApplications() { return m_noInstalledApplications; }
    // Desktop notifications; a desktop without them writes on standard error.
    virtual DesktopNotifications& desktopNotifications() { return m_standardErrorNotifications; }
    // Tells the user what the program lacks to move windows, as a desktop
    // notification, at most once per burst of trust-gated commands (see
    // TrustPrompt). Backends' isProcessTrusted(true) calls this.
    void promptForTrust(const DesktopNotification& notification);
    // Starting the program at login; a desktop without it keeps a switch in memory.
    virtual LoginItem& loginItem() { return m_memoryLoginItem; }
    // Pictures of windows and of the desktop behind them; a desktop without
    // them has none available.
    virtual WindowCapture& windowCapture() { return m_noWindowCapture; }

    // The program's own notifications ("HalvorinShortcutsChanged", …).
    NotificationCenter& defaultCenter() { return m_default; }
    // The desktop's: wake, sessions, application launches and activations.
    NotificationCenter& workspaceCenter() { return m_workspace; }
    // Notifications between processes (the screen unlock).
    NotificationCenter& distributedCenter() { return m_distributed; }

private:
    NoHotKeys m_noHotKeys;
    NoInput m_noInput;
    NoPointerTap m_noPointerTap;
    MemoryPasteboard m_memoryPasteboard;
    UnattendedAlerts m_unattendedAlerts;
    NoSystemTiling m_noSystemTiling;
    RecordingSharing m_recordingSharing;
    NoInstalledApplications m_noInstalledApplications;
    StandardErrorNotifications m_standardErrorNotifications;
    TrustPrompt m_trustPrompt;
    MemoryLoginItem m_memoryLoginItem;
    NoWindowCapture m_noWindowCapture;
    NotificationCenter m_default;
    NotificationCenter m_workspace;
    NotificationCenter m_distributed;
};

// Has `platform` post notification::kSettingsChangedOutside in its default
// centre, from the main queue, whenever its defaults take in an outside
// change. Each backend calls this once it is made.
void announceSettingsChangedOutside(Platform& platform);

// The installed platform. Using it before one is installed is a programming
// error and aborts with a message.
Platform& current();
// Installs `platform` (not owned) as the current one; nullptr uninstalls.
void install(Platform* platform);
bool isInstalled();

// Shorthands for the installed platform's services.
inline Accessibility& accessibility() { return current().accessibility(); }
inline WindowServer& windowServer() { return current().windowServer(); }
inline Screens& screens() { return current().screens(); }
inline Workspace& workspace() { return current().workspace(); }
inline Defaults& defaults() { return current().defaults(); }
inline MainQueue& mainQueue() { return current().mainQueue(); }
inline Pasteboard& pasteboard() { return current().pasteboard(); }
inline Sharing& sharing() { return current().sharing(); }
inline InstalledApplications& installedApplications() { return current().installedApplications(); }
inline DesktopNotifications& desktopNotifications() { return current().desktopNotifications(); }
inline WindowCapture& windowCapture() { return current().windowCapture(); }

} // namespace halvorin::platform
