// A private X desktop for one end-to-end test: its own Xvfb (and, for two
// monitors, a nested Xephyr with Xinerama), a window manager, client
// programs, and the X11 platform installed on it. Everything it starts is
// ended when it goes.
#pragma once

#include "e2e/support/ChildProcess.h"
#include "e2e/support/XProbe.h"
#include "e2e/support/XdgFolders.h"
#include "platform/x11/X11Platform.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace halvorin::e2e {

// openbox and xfwm4 run every test; the others show that windows land
// where asked under window managers that differ in what they offer:
// fluxbox's toolbar reserves space only in the work area, awesome takes no
// _NET_MOVERESIZE_WINDOW, icewm restarts no move it was told to end, i3
// publishes neither frame extents nor a work area (here with every window
// floating, as i3's floating mode).
enum class WindowManagerKind { openbox, xfwm4, fluxbox, awesome, icewm, i3 };
std::string nameOf(WindowManagerKind wm);
// How tests and ctest show the parameter.
inline void PrintTo(WindowManagerKind wm, std::ostream* os) { *os << nameOf(wm); }

struct DesktopSetup {
    WindowManagerKind wm = WindowManagerKind::openbox;
    // Two monitors of different sizes side by side: a nested Xephyr with
    // Xinerama (1000x700 and 800x600) inside the Xvfb.
    bool twoMonitors = false;
    // openbox and i3 only: a configuration file used instead of the default one.
    std::string windowManagerConfig = {};
    // The monitors' sizes ("1920x1200"): the one screen, or with
    // twoMonitors the two heads side by side; empty for the defaults.
    std::vector<std::string> monitorSizes = {};
    // With a compositing manager: xfwm4's own compositor (client-side-
    // decorated GTK windows draw invisible shadow margins only on a
    // composited screen), or xcompmgr beside the other window managers.
    bool compositing = false;
    // openbox only: a configuration without key bindings, as its defaults
    // take Control+Alt+arrows (ignored with windowManagerConfig).
    bool withoutWindowManagerKeys = false;
    // A desktop panel that reserves an edge of the screen with its strut.
    enum class Panel { none, xfceTop, tint2Bottom };
    Panel panel = Panel::none;
    // With a system tray in the panel: tint2's, or xfce4-panel's status
    // tray, which also hosts StatusNotifier items.
    bool panelTray = false;
    // tint2's background colour ("#000000"; empty: its default, see-through).
    std::string panelBackground = {};
    // xfce4-panel's GTK theme ("Adwaita:dark"; empty: GTK's default).
    std::string panelTheme = {};
};

class TestDesktop {
public:
    // Starts the servers and the window manager and installs nothing yet;
    // throws std::runtime_error with what went wrong.
    explicit TestDesktop(const DesktopSetup& setup);
    ~TestDesktop();
    TestDesktop(const TestDesktop&) = delete;
    TestDesktop& operator=(const TestDesktop&) = delete;

    XProbe& probe() { return *m_probe; }
    x11::X11Platform& platform() { return *m_platform; }
    const std::string& display() const { return m_display; }
    // The desktop's own folder, removed when it goes; programs may keep
    // their files and logs under it.
    std::filesystem::path folder() const { return m_dir; }
    // The private XDG folders of this process (set in its environment) and
    // of the clients and the window manager.
    const XdgFolders& xdg() const { return *m_xdg; }
    // What a program started on this desktop runs with: its display, its
    // session bus, the private XDG folders and none of the developer's
    // session (nullopt: unset). Clients and the window manager also see the
    // system's data folders after the private one (their toolkits' themes
    // and schemas); the program under test sees only the private one.
    std::map<std::string, std::optional<std::string>> programEnvironment() const;

    // Starts a client and waits until the window manager manages its
    // window; returns that window. Throws when it does not appear in time.
    xcb_window_t launch(const std::vector<std::string>& argv);
    pid_t pidOf(xcb_window_t window) const;
    // Kills the client that owns `window`; with `wait`, returns once the
    // server has destroyed its window.
    void kill(xcb_window_t window, bool wait = true);
    // Ends the window manager and waits until its check window is gone.
    void stopWindowManager();
    // Kills the X server of the display, as a display that goes away, and
    // waits for its end. Every connection to it breaks, this desktop's own
    // too: what follows may only end the test.
    void killServer();
    // Ends the session bus, as a bus that goes away; startBus() starts one
    // again at the same address.
    void stopBus();
    void startBus();
    // Starts the window manager again and waits until it manages `clients`.
    void startWindowManager(const std::vector<xcb_window_t>& clients = {});

    // The logs of the servers, the window manager and the clients.
    std::string diagnostics() const;

private:
    // Starts an X server that reports its display number on -displayfd and
    // checks that the display it reported is the one it runs.
    std::string startServer(std::vector<std::string> argv, const std::string& parentDisplay, const std::string& log);
    void launchWindowManager();
    void waitForWindowManager();
    void startCompositingManager();
    void startPanel();
    std::map<std::string, std::optional<std::string>> clientEnvironment() const;
    // The display and the bus, without the developer's session.
    std::map<std::string, std::optional<std::string>> sessionEnvironment() const;

    DesktopSetup m_setup;
    std::string m_dir;
    std::unique_ptr<XdgFolders> m_xdg;
    std::string m_display;
    std::string m_busAddress;
    std::vector<std::unique_ptr<ChildProcess>> m_services; // servers and the bus, in start order
    ChildProcess* m_displayServer = nullptr;               // the one of them serving m_display
    ChildProcess* m_bus = nullptr;                         // the session bus now
    std::unique_ptr<ChildProcess> m_wm;
    std::map<xcb_window_t, std::unique_ptr<ChildProcess>> m_clients;
    std::unique_ptr<XProbe> m_probe;
    std::unique_ptr<x11::X11Platform> m_platform;
};

} // namespace halvorin::e2e
