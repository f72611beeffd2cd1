// The settings and welcome windows in the halvorin program on openbox and
// xfwm4: the URL command maps the settings window with its title and size
// and brings it to the front; a screen reader finds its tabs and switches by
// name over AT-SPI and flips one; a shortcut recorded in it works at once; a
// rule added in its App Rules tab places a new xterm; the About tab shows
// the version. A first launch shows the welcome tour until its last button,
// and the URL command brings it back. Each tab and step is kept as a
// screenshot in renders/.
#include "e2e/support/AtSpi.h"
#include "e2e/support/DesktopFixture.h"
#include "e2e/support/Screenshot.h"
#include "e2e/support/Tiles.h"
#include "platform/Version.h"

#include <nlohmann/json.hpp>
#include <xcb/xtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace halvorin::e2e {
namespace {

using namespace keysym;
using Json = nlohmann::json;

// A click of the first button at a root point, through XTest.
void click(xcb_connection_t* conn, xcb_window_t root, double x, double y) {
    xcb_test_fake_input(conn, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, static_cast<std::int16_t>(x),
                        static_cast<std::int16_t>(y), 0);
    xcb_test_fake_input(conn, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    xcb_test_fake_input(conn, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    std::free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr));
}

// Whether another client holds the keyboard: a grab of our own is refused
// then (one granted is given back at once).
bool keyboardHeldElsewhere(xcb_connection_t* conn, xcb_window_t root) {
    auto* reply = xcb_grab_keyboard_reply(
        conn, xcb_grab_keyboard(conn, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
    const bool held = reply && reply->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
    if (reply && reply->status == XCB_GRAB_STATUS_SUCCESS) xcb_ungrab_keyboard(conn, XCB_CURRENT_TIME);
    std::free(reply);
    std::free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr));
    return held;
}

std::string title(xcb_connection_t* conn, xcb_window_t window) {
    auto atom = xcb_intern_atom_reply(conn, xcb_intern_atom(conn, 0, 12, "_NET_WM_NAME"), nullptr);
    auto utf8 = xcb_intern_atom_reply(conn, xcb_intern_atom(conn, 0, 11, "UTF8_STRING"), nullptr);
    std::string out;
    if (atom && utf8) {
        auto reply = xcb_get_property_reply(conn, xcb_get_property(conn, 0, window, atom->atom, utf8->atom, 0, 256),
                                            nullptr);
        if (reply) {
            out.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                       static_cast<std::size_t>(xcb_get_property_value_length(reply)));
            std::free(reply);
        }
    }
    std::free(atom);
    std::free(utf8);
    return out;
}

std::optional<Size> contentSize(xcb_connection_t* conn, xcb_window_t window) {
    auto geometry = xcb_get_geometry_reply(conn, xcb_get_geometry(conn, window), nullptr);
    if (!geometry) return std::nullopt;
    Size size{static_cast<double>(geometry->width), static_cast<double>(geometry->height)};
    std::free(geometry);
    return size;
}

class SettingsWindowOnX : public DesktopFixture, public ::testing::TestWithParam<WindowManagerKind> {
protected:
    void SetUp() override {
        ::setenv(kQtAccessibilityOn, "1", 1);
        DesktopSetup setup{GetParam()};
        setup.withoutWindowManagerKeys = true;
        start(setup);
        if (HasFatalFailure()) return;
        try {
            auto env = desktop->programEnvironment();
            atspi = std::make_unique<AtSpi>(env.at("DBUS_SESSION_BUS_ADDRESS").value_or(""));
        } catch (const std::exception& e) {
            FAIL() << e.what();
        }
        ASSERT_NO_FATAL_FAILURE(startProgram(initialSettings()));
    }
    void TearDown() override {
        stop(HasFailure());
        atspi.reset();
        ::unsetenv(kQtAccessibilityOn);
    }
    virtual std::string initialSettings() const { return RealProgram::kDefaultSettings; }

    // The program's managed, shown window with this title, if any.
    std::optional<xcb_window_t> windowTitled(const std::string& name) {
        for (xcb_window_t w : probe().clientList()) {
            probe().watch(w);
            if (probe().cardinal(w, "_NET_WM_PID") == static_cast<std::uint32_t>(program->pid()) &&
                probe().wmState(w) == 1u && probe().viewable(w) && title(probe().connection(), w) == name)
                return w;
        }
        return std::nullopt;
    }
    xcb_window_t waitForWindowTitled(const std::string& name) {
        std::optional<xcb_window_t> window;
        EXPECT_TRUE(probe().waitFor([&] { return (window = windowTitled(name)).has_value(); }, kXTimeout))
            << "no window " << name << "\n"
            << probe().describe();
        return window.value_or(XCB_WINDOW_NONE);
    }
    // The top-level object Qt names by the window's title.
    AtSpi::Node frameNamed(const QString& name) {
        auto app = atspi->application("halvorin", kXTimeout);
        EXPECT_TRUE(app) << "the program is not on the accessibility bus";
        if (!app) return {};
        auto frame = atspi->find(*app, "", name, kXTimeout);
        EXPECT_TRUE(frame) << "nothing named " << name.toStdString();
        return frame.value_or(AtSpi::Node{});
    }
    // Waits until an object of this role and name under `root` is showing.
    std::optional<AtSpi::Node> showingNamed(const AtSpi::Node& root, const QString& role, const QString& name) {
        std::optional<AtSpi::Node> found;
        probe().waitFor(
            [&] {
                found = atspi->find(root, role, name, 0s);
                return found && atspi->showing(*found);
            },
            kXTimeout);
        if (found && atspi->showing(*found)) return found;
        ADD_FAILURE() << "no " << role.toStdString() << " " << name.toStdString() << " on screen";
        return std::nullopt;
    }
    void clickOn(const AtSpi::Node& node) {
        auto box = atspi->extents(node);
        ASSERT_TRUE(box);
        click(probe().connection(), probe().root(), box->midX(), box->midY());
    }

    Json settingsNow() const {
        return Json::parse(readFile(program->xdg().config() / "halvorin" / "settings.json"), nullptr, false);
    }
    // Opens the window through the URL command; its client window.
    xcb_window_t openSettings() {
        EXPECT_TRUE(program->command({"halvorin://settings"}));
        std::optional<xcb_window_t> window;
        EXPECT_TRUE(probe().waitFor(
            [&] {
                window = probe().managedWindowOf(static_cast<std::uint32_t>(program->pid()));
                return window && probe().viewable(*window);
            },
            kXTimeout))
            << probe().describe();
        return window.value_or(XCB_WINDOW_NONE);
    }
    // Qt names the top-level widget by its title; its role is a filler.
    AtSpi::Node settingsFrame() { return frameNamed("Halvorin Settings"); }
    void screenshot(xcb_window_t window, const std::string& tab, const std::string& prefix = "settings") {
        auto frame = probe().outerFrame(window);
        ASSERT_TRUE(frame);
        settleScreen(probe(), *frame);
        EXPECT_TRUE(saveScreenshot(probe(), *frame, HALVORIN_RENDER_DIR,
                                   prefix + "-" + nameOf(GetParam()) + "-" + tab + ".png"));
    }

    std::unique_ptr<AtSpi> atspi;
};

TEST_P(SettingsWindowOnX, TheUrlShowsTheWindowAndAScreenReaderFindsAndFlipsItsSwitches) {
    const xcb_window_t window = openSettings();
    ASSERT_NE(window, XCB_WINDOW_NONE);
    EXPECT_EQ(title(probe().connection(), window), "Halvorin Settings");
    EXPECT_EQ(contentSize(probe().connection(), window), (Size{640, 560}));
    EXPECT_TRUE(probe().waitFor([&] { return probe().activeWindow() == window; }, kXTimeout))
        << "brought to the front with the focus";

    const AtSpi::Node frame = settingsFrame();
    ASSERT_FALSE(frame.path.isEmpty());
    for (const char* tab : {"General", "Shortcuts", "App Rules", "About"})
        EXPECT_TRUE(atspi->find(frame, "page tab", tab, 1s)) << tab;
    for (const char* name : {"Drag to screen edges to snap", "Window picker after a keyboard snap", "Snap groups",
                             "Divider handle", "Animate windows", "Launch at login"})
        EXPECT_TRUE(atspi->find(frame, "check box", name, 1s)) << name;
    // Qt names a combo box on this desktop by its value; its label names it
    // through a relation.
    EXPECT_TRUE(atspi->find(frame, "label", "Gap between windows", 1s));
    EXPECT_TRUE(atspi->find(frame, "combo box", "None", 1s));

    auto groups = atspi->find(frame, "check box", "Snap groups", 1s);
    ASSERT_TRUE(groups);
    EXPECT_TRUE(atspi->checked(*groups));
    EXPECT_EQ(atspi->description(*groups).toStdString(),
              "Windows tiled together come forward, minimise and move displays together.");
    ASSERT_TRUE(atspi->press(*groups));
    EXPECT_TRUE(probe().waitFor([&] { return settingsNow().value("snapGroups", true) == false; }, kXTimeout))
        << readFile(program->xdg().config() / "halvorin" / "settings.json");
    EXPECT_FALSE(atspi->checked(*groups));

    ASSERT_NO_FATAL_FAILURE(screenshot(window, "general"));
    for (const char* tab : {"Shortcuts", "App Rules", "About"}) {
        auto page = atspi->find(frame, "page tab", tab, 1s);
        ASSERT_TRUE(page) << tab;
        auto box = atspi->extents(*page);
        ASSERT_TRUE(box) << tab;
        click(probe().connection(), probe().root(), box->midX(), box->midY());
        ASSERT_TRUE(probe().waitFor([&] { return atspi->checked(*page) || atspi->showing(*page); }, kXTimeout));
        std::string file = tab;
        for (char& c : file) c = c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        ASSERT_NO_FATAL_FAILURE(screenshot(window, file));
    }

    // Asked again from behind another window: the same window, in front again.
    const xcb_window_t term = desktop->launch({"xterm", "-geometry", "80x24+40+40"});
    probe().activate(term);
    ASSERT_TRUE(probe().waitFor([&] { return probe().activeWindow() == term; }, kXTimeout));
    EXPECT_TRUE(program->command({"halvorin://settings"}));
    EXPECT_EQ(probe().managedWindowOf(static_cast<std::uint32_t>(program->pid())), window);
    EXPECT_TRUE(probe().waitFor([&] { return probe().activeWindow() == window; }, kXTimeout));

    // Closed with its close button and opened again: Qt makes a new native
    // window, with the same title alone.
    probe().close(window);
    ASSERT_TRUE(probe().waitFor([&] { return !windowTitled("Halvorin Settings"); }, kXTimeout)) << "not closed";
    const xcb_window_t again = openSettings();
    ASSERT_NE(again, XCB_WINDOW_NONE);
    EXPECT_EQ(title(probe().connection(), again), "Halvorin Settings");
}

TEST_P(SettingsWindowOnX, AShortcutRecordedInTheWindowCentresAnXterm) {
    const xcb_window_t term = desktop->launch({"xterm", "-geometry", "80x24+40+40"});
    const xcb_window_t window = openSettings();
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(probe().waitFor([&] { return probe().activeWindow() == window; }, kXTimeout));
    const AtSpi::Node frame = settingsFrame();
    ASSERT_FALSE(frame.path.isEmpty());

    auto page = atspi->find(frame, "page tab", "Shortcuts", kXTimeout);
    ASSERT_TRUE(page);
    auto tabBox = atspi->extents(*page);
    ASSERT_TRUE(tabBox);
    click(probe().connection(), probe().root(), tabBox->midX(), tabBox->midY());
    std::optional<AtSpi::Node> field;
    ASSERT_TRUE(probe().waitFor(
        [&] {
            field = atspi->find(frame, "push button", "Center", 0s);
            return field && atspi->showing(*field);
        },
        kXTimeout));
    EXPECT_EQ(atspi->description(*field).toStdString(), "Ctrl+Alt+C");
    // Pressed as a screen reader presses it: the row may lie below the
    // list's visible part, where a click would land on something else.
    ASSERT_TRUE(atspi->press(*field));
    ASSERT_TRUE(probe().waitFor([&] { return atspi->description(*field) == "Type shortcut…"; }, kXTimeout));
    ASSERT_NO_FATAL_FAILURE(screenshot(window, "recording"));

    chord(probe().connection(), {kControlL, kAltL, 'q'});
    ASSERT_TRUE(probe().waitFor([&] { return atspi->description(*field) == "Ctrl+Alt+Q"; }, kXTimeout))
        << atspi->description(*field).toStdString();
    EXPECT_EQ(settingsNow()["customShortcuts"]["center"], Json::parse("[12, 786432, \"q\"]"));
    // Recorded, the keyboard is free again: the shortcut typed at once
    // goes to the hot key, not to the settings window.
    EXPECT_FALSE(keyboardHeldElsewhere(probe().connection(), probe().root()))
        << "the settings window still holds the keyboard";

    probe().activate(term);
    ASSERT_TRUE(probe().waitFor([&] { return probe().activeWindow() == term; }, kXTimeout));
    const auto before = probe().outerFrame(term);
    ASSERT_TRUE(before);
    chord(probe().connection(), {kControlL, kAltL, 'q'});
    EXPECT_TRUE(probe().waitFor(
        [&] {
            auto now = probe().outerFrame(term);
            return now && std::fabs(now->midX() - kScreen.midX()) <= 1 &&
                   std::fabs(now->midY() - kScreen.midY()) <= 1 && now->size == before->size;
        },
        kXTimeout))
        << "the xterm is at " << probe().outerFrame(term).value_or(Rect());

    // Left Half's keys recorded for Top Half: the row and the notification
    // name the shortcut of ours that has them, not another program. xfwm4
    // holds Ctrl+Alt with the arrows itself, so there they are not ours.
    if (GetParam() == WindowManagerKind::xfwm4) return;
    probe().activate(window);
    ASSERT_TRUE(probe().waitFor([&] { return probe().activeWindow() == window; }, kXTimeout));
    auto top = atspi->find(frame, "push button", "Top Half", kXTimeout);
    ASSERT_TRUE(top);
    ASSERT_TRUE(atspi->press(*top));
    ASSERT_TRUE(probe().waitFor([&] { return atspi->description(*top) == "Type shortcut…"; }, kXTimeout));
    chord(probe().connection(), {kControlL, kAltL, kLeft});
    ASSERT_TRUE(probe().waitFor([&] { return atspi->description(*top) == "Ctrl+Alt+Left"; }, kXTimeout))
        << atspi->description(*top).toStdString();
    EXPECT_TRUE(showingNamed(frame, "label", "Already Halvorin's shortcut for Left Half"));
    EXPECT_TRUE(program->waitForLog("Shortcuts used twice in Halvorin: 1: Top Half (Ctrl+Alt+Left), already "
                                    "Halvorin's shortcut for Left Half.",
                                    kXTimeout))
        << program->log();
    ASSERT_NO_FATAL_FAILURE(screenshot(window, "shortcut-used-twice"));
}

// Chosen from the running applications and added over the accessibility
// bus, "XTerm → Right Half" places the next xterm on the right half.
TEST_P(SettingsWindowOnX, ARuleAddedInTheAppRulesTabPlacesANewXtermAndAboutShowsTheVersion) {
    const xcb_window_t first = desktop->launch({"xterm", "-T", "first", "-geometry", "40x10+40+40"});
    ASSERT_NE(first, XCB_WINDOW_NONE);
    const xcb_window_t window = openSettings();
    ASSERT_NE(window, XCB_WINDOW_NONE);
    const AtSpi::Node frame = settingsFrame();
    ASSERT_FALSE(frame.path.isEmpty());

    auto page = atspi->find(frame, "page tab", "App Rules", kXTimeout);
    ASSERT_TRUE(page);
    ASSERT_NO_FATAL_FAILURE(clickOn(*page));
    ASSERT_TRUE(showingNamed(frame, "label", "No rules yet"));
    // Qt names a combo box by its value: the App picker's prompt, and the
    // action the "Put in" picker starts with.
    auto apps = showingNamed(frame, "combo box", "Choose an app…");
    ASSERT_TRUE(apps);
    EXPECT_TRUE(atspi->find(frame, "combo box", "Right Half", 1s));
    auto add = atspi->find(frame, "push button", "Add", 1s);
    ASSERT_TRUE(add);
    // Its list opens at a click and offers the running xterm, not this program.
    ASSERT_NO_FATAL_FAILURE(clickOn(*apps));
    auto xterm = showingNamed(*apps, "list item", "XTerm");
    ASSERT_TRUE(xterm) << "the running xterm is offered";
    EXPECT_FALSE(atspi->find(*apps, "list item", "Halvorin", 0s)) << "never this program";
    ASSERT_NO_FATAL_FAILURE(clickOn(*xterm));
    ASSERT_TRUE(showingNamed(frame, "combo box", "XTerm"));
    ASSERT_TRUE(atspi->press(*add));
    Json rules;
    EXPECT_TRUE(probe().waitFor(
        [&] {
            rules = settingsNow().value("appRules", Json::object());
            return rules.size() == 1;
        },
        kXTimeout))
        << readFile(program->xdg().config() / "halvorin" / "settings.json");
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules.begin().value(), "rightHalf") << rules.dump();
    ASSERT_TRUE(showingNamed(frame, "label", "XTerm"));
    EXPECT_TRUE(showingNamed(frame, "combo box", "Choose an app…")) << "the App picker is back at its prompt";
    ASSERT_NO_FATAL_FAILURE(screenshot(window, "app-rules-added"));

    const xcb_window_t next = desktop->launch({"xterm", "-T", "next", "-geometry", "40x10+60+60"});
    EXPECT_TRUE(landsOn(probe(), next, kRightHalf, kXTimeout)) << program->log();

    auto about = atspi->find(frame, "page tab", "About", kXTimeout);
    ASSERT_TRUE(about);
    // The rule's xterm may now cover the window: bring it forward first.
    EXPECT_TRUE(program->command({"halvorin://settings"}));
    ASSERT_TRUE(probe().waitFor([&] { return probe().activeWindow() == window; }, kXTimeout));
    ASSERT_NO_FATAL_FAILURE(clickOn(*about));
    const std::string build = info::kBuildNumber;
    const QString version = QString::fromStdString(std::string("Version ") + info::kVersion + " (" +
                                                   (build.empty() ? std::string("?") : build) + ")");
    ASSERT_TRUE(showingNamed(frame, "label", version));
    EXPECT_TRUE(version.startsWith(QString("Version ") + info::kVersion));
    EXPECT_TRUE(atspi->find(frame, "push button", "Show Welcome Tour", 1s));
    EXPECT_FALSE(atspi->find(frame, "push button", "Check for Updates…", 0s));
    ASSERT_NO_FATAL_FAILURE(screenshot(window, "about-shown"));
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SettingsWindowOnX,
                         ::testing::Values(WindowManagerKind::openbox, WindowManagerKind::xfwm4), windowManagerName);

// "Launch at login" as a session starter that follows XDG autostart sees
// it: what `dex --autostart --dry-run` would run on the program's own XDG
// folders, after each flip of the switch, with and without an entry
// installed for every user.
class LoginStartOnX : public SettingsWindowOnX {
protected:
    // The command lines a login would start.
    std::string loginCommands() {
        ChildProcess::Options options;
        options.argv = {"dex", "--autostart", "--dry-run"};
        options.env = program->environment();
        options.logPath = (program->folder() / "dex.log").string();
        // A fresh log each time: the child appends to it.
        std::filesystem::remove(options.logPath);
        ChildProcess dex(options);
        EXPECT_EQ(dex.waitExit(kXTimeout), 0) << readFile(options.logPath);
        return readFile(options.logPath);
    }
    bool startsAtLogin() { return loginCommands().find("Executing command: " + executable) != std::string::npos; }
    // The switch as the settings window shows it now, found afresh: the tab
    // makes its rows again after a change.
    std::optional<AtSpi::Node> loginSwitch() { return showingNamed(frame, "check box", "Launch at login"); }
    // Flips the switch, then waits until a login would start the program,
    // or not, and the switch says so.
    ::testing::AssertionResult flipTo(bool on) {
        auto toggle = loginSwitch();
        if (!toggle || !atspi->press(*toggle)) return ::testing::AssertionFailure() << "cannot press the switch";
        if (!probe().waitFor([&] { return startsAtLogin() == on; }, kXTimeout))
            return ::testing::AssertionFailure() << "a login would run:\n" << loginCommands();
        toggle = loginSwitch();
        if (!toggle || atspi->checked(*toggle) != on)
            return ::testing::AssertionFailure() << "the switch shows otherwise";
        return ::testing::AssertionSuccess();
    }
    void openWindow() {
        ASSERT_NE(openSettings(), XCB_WINDOW_NONE);
        frame = settingsFrame();
        ASSERT_FALSE(frame.path.isEmpty());
    }

    const std::string executable = std::filesystem::canonical(halvorinProgram()).string();
    const std::filesystem::path entry = "org.halvorin.Halvorin.desktop";
    AtSpi::Node frame;
};

TEST_P(LoginStartOnX, TheSwitchAddsAndRemovesTheEntryALoginStarts) {
    ASSERT_NO_FATAL_FAILURE(openWindow());
    auto toggle = loginSwitch();
    ASSERT_TRUE(toggle);
    EXPECT_FALSE(atspi->checked(*toggle));
    EXPECT_FALSE(startsAtLogin()) << loginCommands();
    EXPECT_TRUE(flipTo(true));
    EXPECT_TRUE(std::filesystem::exists(program->xdg().config() / "autostart" / entry));
    EXPECT_TRUE(flipTo(false));
    EXPECT_FALSE(std::filesystem::exists(program->xdg().config() / "autostart" / entry)) << "nothing left behind";
}

// Installed for every user, the entry shows the switch on; off, a hidden
// entry of the user's own keeps it from starting.
TEST_P(LoginStartOnX, AnEntryInstalledForEveryUserIsHiddenByTurningTheSwitchOff) {
    std::filesystem::create_directories(program->xdg().configDirs() / "autostart");
    std::ofstream(program->xdg().configDirs() / "autostart" / entry)
        << "[Desktop Entry]\nType=Application\nName=Halvorin\nExec=" << executable << "\n";
    ASSERT_TRUE(startsAtLogin()) << loginCommands();
    ASSERT_NO_FATAL_FAILURE(openWindow());
    auto toggle = loginSwitch();
    ASSERT_TRUE(toggle);
    EXPECT_TRUE(atspi->checked(*toggle));
    EXPECT_TRUE(flipTo(false));
    EXPECT_TRUE(flipTo(true));
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, LoginStartOnX, ::testing::Values(WindowManagerKind::openbox),
                         windowManagerName);

// A first launch: settings without "welcomed".
class WelcomeOnX : public SettingsWindowOnX {
protected:
    std::string initialSettings() const override { return "{\"animate\": false}\n"; }
};

TEST_P(WelcomeOnX, TheFirstLaunchShowsTheTourUntilItsLastButtonAndTheUrlBringsItBack) {
    xcb_window_t window = waitForWindowTitled("Welcome to Halvorin");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    EXPECT_EQ(contentSize(probe().connection(), window), (Size{560, 520}));
    EXPECT_TRUE(probe().waitFor([&] { return probe().activeWindow() == window; }, kXTimeout))
        << "in front with the focus";
    AtSpi::Node frame = frameNamed("Welcome to Halvorin");
    ASSERT_FALSE(frame.path.isEmpty());

    ASSERT_TRUE(showingNamed(frame, "label", "Welcome to Halvorin"));
    const auto back = atspi->find(frame, "push button", "Back", 0s);
    EXPECT_TRUE(!back || !atspi->showing(*back)) << "no Back on the first step";
    ASSERT_NO_FATAL_FAILURE(screenshot(window, "intro", "welcome"));
    auto primary = atspi->find(frame, "push button", "Continue", kXTimeout);
    ASSERT_TRUE(primary);
    ASSERT_TRUE(atspi->press(*primary));

    // The desktop's tiling card, and with it the other title, where xfwm4's
    // own tiling is there to turn off.
    const bool tiles = GetParam() == WindowManagerKind::xfwm4;
    ASSERT_TRUE(showingNamed(frame, "label", tiles ? "Set up" : "Two permissions"));
    ASSERT_TRUE(showingNamed(frame, "label", "Window manager (required)"));
    EXPECT_TRUE(showingNamed(frame, "push button", "Back"));
    ASSERT_NO_FATAL_FAILURE(screenshot(window, "permissions", "welcome"));
    // Trusted on a window manager that follows EWMH: Continue goes on.
    ASSERT_TRUE(atspi->press(*primary));
    ASSERT_TRUE(showingNamed(frame, "label", "Try these"));
    ASSERT_NO_FATAL_FAILURE(screenshot(window, "tips", "welcome"));
    EXPECT_FALSE(settingsNow().value("welcomed", false)) << "not before the last button";

    auto start = showingNamed(frame, "push button", "Start Using Halvorin");
    ASSERT_TRUE(start);
    ASSERT_TRUE(atspi->press(*start));
    EXPECT_TRUE(probe().waitFor([&] { return !windowTitled("Welcome to Halvorin"); }, kXTimeout)) << "closed";
    EXPECT_TRUE(probe().waitFor([&] { return settingsNow().value("welcomed", false) == true; }, kXTimeout))
        << readFile(program->xdg().config() / "halvorin" / "settings.json");

    // The next launch shows no tour.
    ASSERT_TRUE(program->stop());
    ASSERT_TRUE(program->start());
    EXPECT_FALSE(probe().waitFor([&] { return windowTitled("Welcome to Halvorin").has_value(); }, 3s))
        << "welcomed: no tour at launch";

    // Asked for, it comes back at its first step.
    EXPECT_TRUE(program->command({"halvorin://welcome"}));
    window = waitForWindowTitled("Welcome to Halvorin");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    frame = frameNamed("Welcome to Halvorin");
    ASSERT_FALSE(frame.path.isEmpty());
    EXPECT_TRUE(showingNamed(frame, "label", "Welcome to Halvorin"));
    EXPECT_TRUE(showingNamed(frame, "push button", "Continue"));
    ASSERT_NO_FATAL_FAILURE(screenshot(window, "again", "welcome"));
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, WelcomeOnX,
                         ::testing::Values(WindowManagerKind::openbox, WindowManagerKind::xfwm4), windowManagerName);

} // namespace
} // namespace halvorin::e2e
