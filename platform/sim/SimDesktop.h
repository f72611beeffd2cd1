// The simulated desktop: a platform whose displays, applications, windows and clock tests stage and drive.
#pragma once

#include "platform/Platform.h"
#include "platform/sim/SimAccessibility.h"
#include "platform/sim/SimAlerts.h"
#include "platform/sim/SimDesktopNotifications.h"
#include "platform/sim/SimHotKeys.h"
#include "platform/sim/SimInput.h"
#include "platform/sim/SimInstalledApplications.h"
#include "platform/sim/SimModel.h"
#include "platform/sim/SimPanel.h"
#include "platform/sim/SimPointerTap.h"
#include "platform/sim/SimScreens.h"
#include "platform/sim/SimSettingsFile.h"
#include "platform/sim/SimStatusItem.h"
#include "platform/sim/SimSystemTiling.h"
#include "platform/sim/SimWindowCapture.h"
#include "platform/sim/SimWindowServer.h"
#include "platform/sim/SimWorkspace.h"
#include "platform/sim/VirtualMainQueue.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace halvorin::sim {

class Desktop final : public platform::Platform {
public:
    Desktop();
    ~Desktop() override;
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // The services, with their staging calls (trust, the window list, the
    // displays, the session, the clock).
    SimAccessibility& accessibility() override { return m_accessibility; }
    SimWindowServer& windowServer() override { return m_windowServer; }
    SimScreens& screens() override { return m_screens; }
    SimWorkspace& workspace() override { return m_workspace; }
    platform::Defaults& defaults() override { return m_defaults; }
    // The settings file as the store last wrote it or a test edited it.
    const platform::DefaultsValue& settingsFile() const { return m_settingsFile->contents; }
    // Edits the settings file beside the running program, as a user with an
    // editor would; the program's watch notices 0.1 s later.
    void editSettingsByHand(const std::function<void(platform::DefaultsValue&)>& edit);
    VirtualMainQueue& mainQueue() override { return *m_queue; }
    std::unique_ptr<platform::Panel> makePanel() override;
    // The panels made here that still exist, oldest first.
    std::vector<SimPanel*> panels() const { return m_panels->live; }
    // Every status item made here, in order; each state outlives its item.
    std::unique_ptr<platform::StatusItem> makeStatusItem() override;
    const std::vector<std::shared_ptr<StatusItemState>>& statusItems() const { return m_statusItems; }
    // Whether the next status items have a button (a tray to show in).
    void setTrayAvailable(bool available) { m_trayAvailable = available; }
    void terminate() override { ++m_terminations; }
    int terminationCount() const { return m_terminations; }
    // Global hot keys, with staging: combinations another program holds and
    // key presses.
    SimHotKeys& hotKeys() override { return m_hotKeys; }
    // Global monitors and key taps, with a scripted pointer and scripted events.
    SimInput& input() override { return m_input; }
    // Modifier presses that input().postMouse offers to a tap first.
    SimPointerTap& pointerTap() override { return m_pointerTap; }
    // Alerts that tests answer or script.
    SimAlerts& alerts() override { return m_alerts; }
    // Desktop notifications, recorded.
    SimDesktopNotifications& desktopNotifications() override { return m_desktopNotifications; }
    // Crash reports: none unless a test points this at a folder of its own.
    std::filesystem::path crashReportsFolder() override { return crashReports; }
    std::filesystem::path crashReports;
    // The data files: none unless a test points this at a folder of its own.
    std::filesystem::path dataFolder() override { return data; }
    std::filesystem::path data;
    // The window manager's own edge tiling, absent until staged.
    SimSystemTiling& systemTiling() override { return m_systemTiling; }
    // The installed applications, staged by tests, with scripted launches.
    SimInstalledApplications& installedApplications() override { return m_installedApplications; }
    // Window pictures, unavailable until a test stages them.
    SimWindowCapture& windowCapture() override { return m_windowCapture; }

    // --- Applications, in the order the workspace lists them.
    Application& addApplication(std::int32_t pid, std::string bundleIdentifier, std::string name,
                                platform::ActivationPolicy policy = platform::ActivationPolicy::regular);
    Application* application(std::int32_t pid);
    std::vector<Application*> applications() const;
    // The process ends: its windows are destroyed (observers hear of it) and
    // its elements become invalid.
    void removeApplication(std::int32_t pid);

    // --- Windows. A new window (role "AXWindow", subrole "AXStandardWindow")
    // opens in front of the others with a fresh number and becomes its
    // application's focused and main window. A dock (subrole "AXUnknown",
    // the dock layer) or a desktop window (subrole "AXUnknown", behind all)
    // becomes neither.
    Window& addWindow(std::int32_t pid, const Rect& frame, std::string title = {},
                      Window::Type type = Window::Type::normal);
    Window* window(const platform::AXElement& element);
    Window* windowById(std::uint64_t id);
    Window* windowByNumber(std::uint32_t number);
    // Every window, higher layers first, then front to back within a layer.
    std::vector<Window*> stackingOrder() const;
    void raise(Window& window);
    // Notifies observers when the state changes.
    void setMinimized(Window& window, bool minimized);
    // The desktop's own move of a window with the pointer (Accessibility
    // coordinates): begins at a press on its title bar, follows each motion
    // (see Window::desktopDrag) and ends at the release.
    void beginDesktopDrag(Window& window, Point pointer);
    void followDesktopDrag(Window& window, Point pointer);
    // The pointer in Accessibility coordinates.
    Point pointerAX();
    // Closes the window and the elements in it; observers hear of it, and
    // `window` is gone when this returns.
    void destroyWindow(Window& window);

    // --- Elements inside windows. `parent` is a window or another element;
    // the new element reports the window it is in as "AXWindow" (clear
    // `window` to stop that) and is hit-tested with that window.
    UIElement& addElement(const platform::AXElement& parent, std::string role, const Rect& frame);
    UIElement* uiElement(const platform::AXElement& element);
    // The elements drawn in a window, oldest first.
    std::vector<UIElement*> elementsIn(const Window& window) const;

    // --- Attributes that misbehave, on any element (the system-wide one too).
    // Writes cover actions as well: failWrite(window, "AXRaise", …).
    void failRead(const platform::AXElement& element, std::string_view attribute, platform::AXError error);
    void overrideRead(const platform::AXElement& element, std::string_view attribute, platform::AXValue value);
    void failWrite(const platform::AXElement& element, std::string_view attribute, platform::AXError error);
    // The overrides of a live element; null for an invalid or dead one.
    AttributeOverrides* overridesFor(const platform::AXElement& element);

private:
    std::shared_ptr<VirtualMainQueue> m_queue = std::make_shared<VirtualMainQueue>();
    std::shared_ptr<PanelRegistry> m_panels = std::make_shared<PanelRegistry>();
    std::vector<std::shared_ptr<StatusItemState>> m_statusItems;
    bool m_trayAvailable = true;
    int m_terminations = 0;
    std::shared_ptr<SettingsFile> m_settingsFile = std::make_shared<SettingsFile>();
    platform::Defaults m_defaults{std::make_unique<SimSettingsStorage>(m_settingsFile)};
    SimAccessibility m_accessibility{*this};
    SimWindowServer m_windowServer{*this};
    SimScreens m_screens;
    SimWorkspace m_workspace{*this};
    SimHotKeys m_hotKeys;
    SimPointerTap m_pointerTap;
    SimInput m_input{*m_queue, &m_pointerTap};
    SimAlerts m_alerts;
    SimDesktopNotifications m_desktopNotifications;
    SimSystemTiling m_systemTiling;
    SimInstalledApplications m_installedApplications{*m_queue};
    SimWindowCapture m_windowCapture{*this, m_queue};

    std::vector<std::unique_ptr<Application>> m_applications;
    std::map<std::uint64_t, std::unique_ptr<Window>> m_windows;
    std::map<std::uint64_t, std::unique_ptr<UIElement>> m_elements;
    std::vector<std::uint64_t> m_zOrder; // window ids, front to back
    AttributeOverrides m_systemWideOverrides;
    std::uint64_t m_nextElementId = 1;
    // Numbers start far from element ids, so a test that mixes them up fails.
    std::uint32_t m_nextNumber = 1001;
};

} // namespace halvorin::sim
