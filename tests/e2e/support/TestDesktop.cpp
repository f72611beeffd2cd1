// A private X desktop for one end-to-end test.
#include "e2e/support/TestDesktop.h"

#include "support/QtTestApp.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <set>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace halvorin::e2e {

namespace {

using namespace std::chrono_literals;

// Under the same load Xvfb once had not reported its display after 15 s.
constexpr auto kServerTimeout = 45s;
// The bound of waits that end as soon as the window manager (or the panel,
// the compositing manager) is up: on a 2-core machine with twice as many
// busy processes as cores, xfwm4 took up to 18.5 s to name its check window.
constexpr auto kWindowManagerTimeout = 45s;
constexpr auto kClientTimeout = 15s;

// Reads one line that a just-started process writes on a pipe (the display
// number of -displayfd, the bus address of --print-address). Empty when it
// closes the pipe or says nothing in time.
std::string readLine(int fd, std::chrono::milliseconds timeout) {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return {};
        pollfd pfd{fd, POLLIN, 0};
        if (::poll(&pfd, 1, static_cast<int>(left.count())) <= 0) continue;
        char c = 0;
        ssize_t n = ::read(fd, &c, 1);
        if (n <= 0) return {};
        if (c == '\n') return line;
        line += c;
    }
}

struct Pipe {
    int read = -1, write = -1;
    Pipe() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        read = fds[0];
        write = fds[1];
    }
    ~Pipe() {
        closeWrite();
        if (read >= 0) ::close(read);
    }
    void closeWrite() {
        if (write >= 0) ::close(write);
        write = -1;
    }
};

// Whether process `pid` holds the listening sockets of display `number`
// (/tmp/.X11-unix/X<number>, also in the abstract namespace).
bool servedBy(pid_t pid, const std::string& number) {
    const std::string path = "/tmp/.X11-unix/X" + number;
    std::set<std::string> inodes;
    std::ifstream unixSockets("/proc/net/unix");
    std::string line;
    std::getline(unixSockets, line); // the header
    while (std::getline(unixSockets, line)) {
        std::istringstream fields(line);
        std::string slot, refs, protocol, flags, type, state, inode, name;
        if (!(fields >> slot >> refs >> protocol >> flags >> type >> state >> inode >> name)) continue;
        if (name == path || name == "@" + path) inodes.insert("socket:[" + inode + "]");
    }
    if (inodes.empty()) return false;
    std::size_t held = 0;
    std::error_code error;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        std::error_code linkError;
        auto target = std::filesystem::read_symlink(fd.path(), linkError);
        if (!linkError && inodes.count(target.string())) ++held;
    }
    return held == inodes.size();
}

// openbox without any key binding (its defaults take Control+Alt+arrows).
constexpr const char* kOpenboxRcWithoutKeys = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <desktops><number>1</number></desktops>
  <keyboard></keyboard>
  <mouse></mouse>
</openbox_config>
)";

constexpr const char* kI3Config = R"(# i3 config file (v4)
font pango:DejaVu Sans 9
floating_modifier Mod1
for_window [class=".*"] floating enable
)";

// A top panel 27 high across the screen with one plugin in it (%PLUGIN%).
constexpr const char* kXfcePanelConfig = R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="27"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="%PLUGIN%"/>
  </property>
</channel>
)";

// A bottom panel 30 high across the screen, with a clock (and, where
// asked, a system tray) on the background %BACKGROUND%.
constexpr const char* kTint2Config = R"(rounded = 0
border_width = 0
background_color = %BACKGROUND% 100
panel_background_id = %BACKGROUND_ID%
panel_items = %ITEMS%
panel_size = 100% 30
panel_position = bottom center horizontal
panel_layer = top
strut_policy = follow_size
panel_dock = 0
autohide = 0
time1_format = %H:%M
)";

// `text` with each key of `values` replaced by its value.
std::string replaced(std::string text, const std::map<std::string, std::string>& values) {
    for (const auto& [key, value] : values)
        for (auto at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
            text.replace(at, key.size(), value);
    return text;
}

std::string makeTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "halvorin-e2e.XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

} // namespace

std::string nameOf(WindowManagerKind wm) {
    switch (wm) {
    case WindowManagerKind::openbox: return "openbox";
    case WindowManagerKind::xfwm4: return "xfwm4";
    case WindowManagerKind::fluxbox: return "fluxbox";
    case WindowManagerKind::awesome: return "awesome";
    case WindowManagerKind::icewm: return "icewm";
    case WindowManagerKind::i3: return "i3";
    }
    return "?";
}

TestDesktop::TestDesktop(const DesktopSetup& setup) : m_setup(setup), m_dir(makeTempDir()) {
    // Nothing here may reach the developer's own session: no display and
    // no bus is inherited, and each display is checked to be ours.
    ::unsetenv("DISPLAY");
    // home/ is also the window manager's HOME (fluxbox keeps its settings
    // there); the XDG folders live inside it.
    m_xdg = std::make_unique<XdgFolders>(m_dir + "/home");
    if (m_setup.wm == WindowManagerKind::openbox && m_setup.withoutWindowManagerKeys &&
        m_setup.windowManagerConfig.empty()) {
        m_setup.windowManagerConfig = m_dir + "/openbox-rc.xml";
        std::ofstream(m_setup.windowManagerConfig) << kOpenboxRcWithoutKeys;
    }

    const auto& sizes = m_setup.monitorSizes;
    std::string screen = !m_setup.twoMonitors && !sizes.empty() ? sizes[0] : "1600x1000";
    if (m_setup.twoMonitors && sizes.size() >= 2) {
        // The nested server draws both heads side by side in the outer one.
        auto number = [](const std::string& size, std::size_t part) {
            const auto x = size.find('x');
            return std::stoi(part == 0 ? size.substr(0, x) : size.substr(x + 1));
        };
        screen = std::to_string(number(sizes[0], 0) + number(sizes[1], 0)) + "x" +
                 std::to_string(std::max(number(sizes[0], 1), number(sizes[1], 1)));
    }
    std::string outer = startServer({"Xvfb", "-nolisten", "tcp", "-screen", "0", screen + "x24"}, "", "xvfb.log");
    m_display = outer;
    m_displayServer = m_services.back().get();
    if (m_setup.twoMonitors) {
        const std::string first = sizes.size() >= 2 ? sizes[0] : "1000x700";
        const std::string second = sizes.size() >= 2 ? sizes[1] : "800x600";
        std::vector<std::string> xephyr = {"Xephyr",  "-nolisten", "tcp",     "+xinerama",
                                           "-screen", first,       "-screen", second};
        // The nested server's RandR reports one monitor, the first head,
        // where a real server reports every monitor. xfwm4 learns monitors
        // from RandR (through GDK) when it can and keeps a window's title on
        // them: a window sent to the second head stops its title height
        // inside the first (x = 1891 of 1920 beside a 1280x1024 head).
        // Without RandR it takes the whole root, and the program finds the
        // heads through Xinerama either way.
        if (m_setup.wm == WindowManagerKind::xfwm4) xephyr.insert(xephyr.end(), {"-extension", "RANDR"});
        m_display = startServer(xephyr, outer, "xephyr.log");
        m_displayServer = m_services.back().get();
    }

    startBus();

    m_probe = std::make_unique<XProbe>(m_display);
    launchWindowManager();
    waitForWindowManager();
    if (m_setup.compositing && m_setup.wm != WindowManagerKind::xfwm4) startCompositingManager();
    if (m_setup.panel != DesktopSetup::Panel::none) startPanel();

    // The program under test talks to the display this fixture made, and
    // fails hard on any X error that is not an ordinary vanished window.
    ::setenv("DISPLAY", m_display.c_str(), 1);
    ::setenv("HALVORIN_X11_STRICT", "1", 1);
    m_xdg->exportToProcess();
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", m_busAddress.c_str(), 1);
    m_platform = std::make_unique<x11::X11Platform>();
}

TestDesktop::~TestDesktop() {
    m_platform.reset();
    m_probe.reset();
    m_clients.clear();
    m_wm.reset();
    // Newest first: the nested server before the one it draws on.
    while (!m_services.empty()) m_services.pop_back();
    ::unsetenv("DISPLAY");
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    for (const auto& [name, value] : m_xdg->environment()) ::unsetenv(name.c_str());
    std::error_code ignored;
    std::filesystem::remove_all(m_dir, ignored);
}

std::string TestDesktop::startServer(std::vector<std::string> argv, const std::string& parentDisplay,
                                     const std::string& log) {
    Pipe displayfd;
    argv.insert(argv.begin() + 1, {"-displayfd", std::to_string(displayfd.write)});
    ChildProcess::Options options;
    options.argv = argv;
    options.env = {{"DISPLAY", parentDisplay.empty() ? std::nullopt : std::optional<std::string>(parentDisplay)}};
    options.logPath = m_dir + "/" + log;
    options.inheritFd = displayfd.write;
    m_services.push_back(std::make_unique<ChildProcess>(options));
    ChildProcess& server = *m_services.back();
    displayfd.closeWrite();
    std::string number = readLine(displayfd.read, kServerTimeout);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos)
        throw std::runtime_error(argv[0] + " did not report a display:\n" + server.logTail());

    // Display N must be served by the server just started, never by a
    // session that happens to be there: its listening sockets must be
    // among that process's open files.
    if (!servedBy(server.pid(), number))
        throw std::runtime_error("refusing to run: display :" + number + " is not served by the " + argv[0] +
                                 " this test started (pid " + std::to_string(server.pid()) + ")");
    return ":" + number;
}

std::map<std::string, std::optional<std::string>> TestDesktop::programEnvironment() const {
    auto env = sessionEnvironment();
    env.merge(m_xdg->environment());
    return env;
}

std::map<std::string, std::optional<std::string>> TestDesktop::clientEnvironment() const {
    auto env = programEnvironment();
    env["XDG_DATA_DIRS"] = m_xdg->dataDirs().string() + ":/usr/local/share:/usr/share";
    // Window managers and clients keep their installed defaults there.
    env["XDG_CONFIG_DIRS"] = m_xdg->configDirs().string() + ":/etc/xdg";
    return env;
}

std::map<std::string, std::optional<std::string>> TestDesktop::sessionEnvironment() const {
    return {
        {"DISPLAY", m_display},
        {"DBUS_SESSION_BUS_ADDRESS", m_busAddress.empty() ? std::nullopt : std::optional<std::string>(m_busAddress)},
        {"DBUS_SESSION_BUS_PID", std::nullopt},
        {"SESSION_MANAGER", std::nullopt},
        {"WAYLAND_DISPLAY", std::nullopt},
        // No accessibility bus for the window manager's toolkit to start.
        {"NO_AT_BRIDGE", "1"}};
}

void TestDesktop::launchWindowManager() {
    ChildProcess::Options options;
    switch (m_setup.wm) {
    case WindowManagerKind::openbox:
        options.argv = {"openbox", "--sm-disable"};
        if (!m_setup.windowManagerConfig.empty())
            options.argv.insert(options.argv.end(), {"--config-file", m_setup.windowManagerConfig});
        break;
    case WindowManagerKind::xfwm4:
        options.argv = {"xfwm4", m_setup.compositing ? "--compositor=on" : "--compositor=off", "--sm-client-disable"};
        break;
    case WindowManagerKind::fluxbox: {
        // Its own toolbar along the bottom edge, with its default settings
        // but for the wallpaper, whose setter would pop up a message window.
        std::filesystem::create_directories(m_dir + "/home/.fluxbox");
        std::ofstream(m_dir + "/home/.fluxbox/overlay") << "background: none\n";
        options.argv = {"fluxbox"};
        break;
    }
    case WindowManagerKind::awesome: options.argv = {"awesome", "--no-argb"}; break;
    case WindowManagerKind::icewm: options.argv = {"icewm"}; break;
    case WindowManagerKind::i3: {
        // Every window floats, without the first start's configuration
        // wizard and bar, unless the test brings its own configuration.
        std::string config = m_setup.windowManagerConfig;
        if (config.empty()) {
            config = m_dir + "/i3.conf";
            std::ofstream(config) << kI3Config;
        }
        options.argv = {"i3", "-c", config};
        break;
    }
    }
    options.env = clientEnvironment();
    // fluxbox keeps its settings in ~/.fluxbox: a home of its own.
    options.env["HOME"] = m_dir + "/home";
    options.logPath = m_dir + "/" + nameOf(m_setup.wm) + ".log";
    m_wm = std::make_unique<ChildProcess>(options);
}

void TestDesktop::startCompositingManager() {
    ChildProcess::Options options;
    options.argv = {"xcompmgr"};
    options.env = clientEnvironment();
    options.logPath = m_dir + "/xcompmgr.log";
    m_services.push_back(std::make_unique<ChildProcess>(options));
    // It runs once it owns the screen's compositing selection (EWMH).
    const xcb_atom_t selection = m_probe->atom("_NET_WM_CM_S0");
    xcb_connection_t* c = m_probe->connection();
    const bool up = test::waitUntil(
        [&] {
            auto* reply = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
            const bool owned = reply && reply->owner != XCB_WINDOW_NONE;
            std::free(reply);
            return owned;
        },
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(kWindowManagerTimeout).count()));
    if (!up) throw std::runtime_error("xcompmgr did not start on " + m_display + ":\n" + diagnostics());
}

void TestDesktop::startPanel() {
    ChildProcess::Options options;
    options.env = clientEnvironment();
    if (m_setup.panel == DesktopSetup::Panel::xfceTop) {
        const auto folder = m_xdg->config() / "xfce4" / "xfconf" / "xfce-perchannel-xml";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "xfce4-panel.xml")
            << replaced(kXfcePanelConfig, {{"%PLUGIN%", m_setup.panelTray ? "systray" : "separator"}});
        if (!m_setup.panelTheme.empty()) options.env["GTK_THEME"] = m_setup.panelTheme;
        options.argv = {"xfce4-panel", "--sm-client-disable"};
        options.logPath = m_dir + "/xfce4-panel.log";
    } else {
        const std::string config = m_dir + "/tint2rc";
        const bool coloured = !m_setup.panelBackground.empty();
        std::ofstream(config) << replaced(kTint2Config,
                                          {{"%BACKGROUND%", coloured ? m_setup.panelBackground : "#000000"},
                                           {"%BACKGROUND_ID%", coloured ? "1" : "0"},
                                           {"%ITEMS%", m_setup.panelTray ? "SC" : "C"}});
        options.argv = {"tint2", "-c", config};
        options.logPath = m_dir + "/tint2.log";
    }
    m_services.push_back(std::make_unique<ChildProcess>(options));
    // It is up once the window manager has taken its strut into the work
    // area.
    const std::uint32_t height = xcb_setup_roots_iterator(xcb_get_setup(m_probe->connection())).data->height_in_pixels;
    const bool up = m_probe->waitFor(
        [&] {
            auto area = m_probe->cardinals(m_probe->root(), "_NET_WORKAREA");
            return area && area->size() >= 4 && ((*area)[1] > 0 || (*area)[3] < height);
        },
        kWindowManagerTimeout);
    if (!up) throw std::runtime_error("the panel reserved no edge on " + m_display + ":\n" + diagnostics());
}

void TestDesktop::waitForWindowManager() {
    // fluxbox and awesome name their check window once they are ready (and
    // awesome cannot be asked for frame extents); openbox and xfwm4 name it
    // before their event loop runs.
    const bool asks = m_setup.wm == WindowManagerKind::openbox || m_setup.wm == WindowManagerKind::xfwm4;
    const bool up = m_probe->waitFor([&] { return m_probe->windowManagerRunning(); }, kWindowManagerTimeout) &&
                    (!asks || m_probe->windowManagerAnswers(kWindowManagerTimeout));
    if (!up) throw std::runtime_error(nameOf(m_setup.wm) + " did not take over " + m_display + ":\n" + diagnostics());
}

xcb_window_t TestDesktop::launch(const std::vector<std::string>& argv) {
    ChildProcess::Options options;
    options.argv = argv;
    options.env = clientEnvironment();
    options.logPath = m_dir + "/" + std::filesystem::path(argv.at(0)).filename().string() + "-" +
                      std::to_string(m_clients.size()) + ".log";
    auto process = std::make_unique<ChildProcess>(options);
    const auto pid = static_cast<std::uint32_t>(process->pid());
    std::optional<xcb_window_t> window;
    m_probe->waitFor([&] { return (window = m_probe->managedWindowOf(pid)).has_value(); }, kClientTimeout);
    if (!window)
        throw std::runtime_error(argv[0] + " (pid " + std::to_string(pid) + ") was not managed in time:\n" +
                                 m_probe->describe() + process->logTail() + diagnostics());
    m_probe->watch(*window);
    m_clients.emplace(*window, std::move(process));
    return *window;
}

pid_t TestDesktop::pidOf(xcb_window_t window) const {
    auto it = m_clients.find(window);
    return it == m_clients.end() ? -1 : it->second->pid();
}

void TestDesktop::kill(xcb_window_t window, bool wait) {
    auto it = m_clients.find(window);
    if (it == m_clients.end()) return;
    m_probe->watch(window);
    it->second->stop(SIGKILL, std::chrono::milliseconds(0));
    m_clients.erase(it);
    if (wait && !m_probe->waitFor([&] { return !m_probe->exists(window); }, kClientTimeout))
        throw std::runtime_error("the killed client's window was not destroyed");
}

void TestDesktop::stopWindowManager() {
    m_wm->stop(SIGTERM, std::chrono::milliseconds(5000));
    m_wm.reset();
    if (!m_probe->waitFor([&] { return !m_probe->windowManagerRunning(); }, kWindowManagerTimeout))
        throw std::runtime_error("the window manager's check window outlived it");
}

void TestDesktop::startBus() {
    // A private session bus: xfwm4 reads its settings over one, and a
    // program that finds none would start its own (D-Bus autolaunch) and
    // leave it running after the test. At a fixed address, so that a bus
    // started again is found where the first one was.
    Pipe address;
    ChildProcess::Options options;
    options.argv = {"dbus-daemon",
                    "--session",
                    "--nofork",
                    "--nopidfile",
                    "--address=unix:path=" + m_dir + "/bus",
                    "--print-address=" + std::to_string(address.write)};
    options.env = clientEnvironment();
    options.logPath = m_dir + "/dbus.log";
    options.inheritFd = address.write;
    m_services.push_back(std::make_unique<ChildProcess>(options));
    m_bus = m_services.back().get();
    address.closeWrite();
    const std::string said = readLine(address.read, kServerTimeout);
    if (said.empty()) throw std::runtime_error("dbus-daemon did not start:\n" + diagnostics());
    if (m_busAddress.empty()) m_busAddress = said;
}

void TestDesktop::stopBus() {
    if (m_bus) m_bus->stop(SIGTERM, std::chrono::milliseconds(5000));
    std::filesystem::remove(m_dir + "/bus");
}

void TestDesktop::killServer() { m_displayServer->stop(SIGKILL, std::chrono::milliseconds(5000)); }

void TestDesktop::startWindowManager(const std::vector<xcb_window_t>& clients) {
    launchWindowManager();
    waitForWindowManager();
    auto managed = [&] {
        auto list = m_probe->clientList();
        for (xcb_window_t w : clients)
            if (std::find(list.begin(), list.end(), w) == list.end() || m_probe->wmState(w) != 1u ||
                !m_probe->viewable(w))
                return false;
        return true;
    };
    if (!m_probe->waitFor(managed, kWindowManagerTimeout))
        throw std::runtime_error("the restarted window manager did not manage the clients again:\n" + diagnostics());
}

std::string TestDesktop::diagnostics() const {
    std::string out;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir)) {
        if (entry.path().extension() != ".log") continue;
        std::ifstream in(entry.path());
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (text.empty()) continue;
        if (text.size() > 2000) text = "…" + text.substr(text.size() - 2000);
        out += "--- " + entry.path().filename().string() + "\n" + text + "\n";
    }
    return out;
}

} // namespace halvorin::e2e
