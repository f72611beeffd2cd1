// The workspace: running applications from the window manager's clients,
// the active one, the desktop's animation setting, the bell, and the
// launch, activation and termination notifications.
#pragma once

#include "platform/Notifications.h"
#include "platform/Workspace.h"
#include "platform/x11/Context.h"

#include <cstdint>
#include <memory>

namespace halvorin::x11 {

class X11Workspace final : public platform::Workspace {
public:
    // Posts kDidLaunchApplication, kDidActivateApplication and
    // kDidTerminateApplication (UserInfo {"pid": …}) on `center`.
    X11Workspace(Context& context, platform::NotificationCenter& center);
    ~X11Workspace() override;

    std::vector<platform::RunningApplication> runningApplications() override;
    // The owner of _NET_ACTIVE_WINDOW.
    std::optional<platform::RunningApplication> frontmostApplication() override;
    std::int32_t ownPid() override;
    // GNOME's org.gnome.desktop.interface enable-animations, when that
    // schema is installed (false asks for less motion); else false.
    bool reduceMotion() override;
    // "GNOME's Animations setting", when reduceMotion() has it to read.
    std::string reduceMotionSetting() override;
    void beep() override;
    std::string desktopName() override;
    // The _NET_WM_NAME of the EWMH check window.
    std::string windowManagerName() override;
    // The server's vendor string and release number.
    std::string displayServer() override;
    // uname(): the kernel's name and release.
    std::string operatingSystem() override;
    // The Name of the desktop file "<id>.desktop".
    std::optional<std::string> applicationName(const std::string& bundleIdentifier) override;

    // From the client tracker, inside the event pump; posted to the main queue.
    void launched(std::int32_t pid);
    void activated(std::int32_t pid);
    void terminated(std::int32_t pid);
    // A client window was destroyed or withdrawn.
    void windowClosed(std::uint32_t window, std::int32_t pid);

private:
    void post(std::string_view name, std::int32_t pid);

    Context& m_ctx;
    platform::NotificationCenter& m_center;
    // The desktop's interface settings, when their schema is installed;
    // defined with GSettings in the source, which this header leaves out.
    struct InterfaceSettings;
    std::unique_ptr<InterfaceSettings> m_interface;
    std::shared_ptr<X11Workspace*> m_self;
};

} // namespace halvorin::x11
