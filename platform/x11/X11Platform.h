// The X11 desktop as the program's platform: its own xcb connection to
// $DISPLAY, read on Qt's event loop, and the services built on it.
#pragma once

#include "platform/Platform.h"

#include <memory>

namespace halvorin::x11 {

class X11Platform final : public platform::Platform {
public:
    // Connects to $DISPLAY (not through Qt, so it works whatever Qt's
    // platform plugin is). A QCoreApplication must exist; throws
    // std::runtime_error when there is none or no X server answers.
    explicit X11Platform(std::unique_ptr<platform::DefaultsStorage> storage = nullptr);
    ~X11Platform() override;
    X11Platform(const X11Platform&) = delete;
    X11Platform& operator=(const X11Platform&) = delete;

    platform::Accessibility& accessibility() override;
    platform::WindowServer& windowServer() override;
    platform::Screens& screens() override;
    platform::Workspace& workspace() override;
    platform::Defaults& defaults() override;
    platform::MainQueue& mainQueue() override;
    // Panels and the status item are Qt widgets: they need a QApplication.
    std::unique_ptr<platform::Panel> makePanel() override;
    bool canShowPanels() const override;
    std::unique_ptr<platform::StatusItem> makeStatusItem() override;
    platform::HotKeys& hotKeys() override;
    platform::Input& input() override;
    platform::PointerTap& pointerTap() override;
    // The desktop's clipboard when a QGuiApplication runs, else one in memory.
    platform::Pasteboard& pasteboard() override;
    // Qt dialogs when a QApplication runs, else each answered with its
    // cancel button.
    platform::Alerts& alerts() override;
    // The running window manager's own edge tiling.
    platform::SystemTiling& systemTiling() override;
    platform::Sharing& sharing() override;
    // The XDG desktop files through GIO.
    platform::InstalledApplications& installedApplications() override;
    // org.freedesktop.Notifications on the session bus, else standard error.
    platform::DesktopNotifications& desktopNotifications() override;
    platform::LoginItem& loginItem() override;
    // On a worker thread with its own connection (Composite, MIT-SHM).
    platform::WindowCapture& windowCapture() override;
    // Quits the Qt event loop.
    void terminate() override;

    // A round trip to the server, then every event it sent before is
    // handled: afterwards the backend has seen every change made before the
    // call (by anyone). Notifications it causes are still to be delivered
    // on the main queue.
    void sync();

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
};

} // namespace halvorin::x11
