// The real program in a hostile world: a settings link to a device, links
// planted among its folders, folders it may not write, bad URL commands and
// a hang-up. Nothing it does not own is touched, every failure is said and
// gives a non-zero status, and it keeps working.
// GIO before Qt: Qt's "signals" keyword would rename a field of GIO's.
#include <gio/gio.h>

#include "e2e/support/DesktopFixture.h"
#include "e2e/support/FakeBusService.h"
#include "e2e/support/Tiles.h"
#include "e2e/support/Tray.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace halvorin::e2e {
namespace {

namespace fs = std::filesystem;
using keysym::kAltL;
using keysym::kControlL;
using keysym::kLeft;

class HostileWorldOnX : public DesktopFixture, public ::testing::Test {
protected:
    void SetUp() override {
        DesktopSetup setup{WindowManagerKind::openbox};
        setup.withoutWindowManagerKeys = true;
        start(setup);
    }
    void TearDown() override { stop(HasFailure()); }

    fs::path settings() const { return program->xdg().config() / "halvorin" / "settings.json"; }
    fs::path socket() const { return program->xdg().runtime() / "halvorin" / "instance.sock"; }

    struct Ended {
        int status = -1; // the exit status; -1 when it did not exit by itself
        std::string said;
    };
    // Runs `halvorin <url>` as a later launch to its end.
    Ended launch(const std::string& url) {
        auto launched = program->launch({url});
        Ended ended;
        if (auto status = launched->waitExit(kXTimeout); status && WIFEXITED(*status))
            ended.status = WEXITSTATUS(*status);
        ended.said = readFile(launched->logPath());
        EXPECT_EQ(sanitizerReport(ended.said), std::nullopt);
        return ended;
    }
    static unsigned modeOf(const fs::path& path) {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : 0u;
    }
};

TEST_F(HostileWorldOnX, ASettingsLinkToADeviceIsLeftAsItIsAndTheSettingsLiveInMemory) {
    if (::geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
    program = std::make_unique<RealProgram>(*desktop);
    // A node of a device number no driver has: never a real device.
    const fs::path node = program->folder() / "zero";
    ASSERT_EQ(::mknod(node.c_str(), S_IFCHR | 0666, makedev(241, 5)), 0);
    fs::remove(settings());
    fs::create_symlink(node, settings());
    struct stat before {};
    ASSERT_EQ(::lstat(node.c_str(), &before), 0);

    ASSERT_TRUE(program->start());
    EXPECT_NE(program->log().find("a device, not a regular file"), std::string::npos) << program->log();
    EXPECT_NE(program->log().find("live in memory"), std::string::npos) << program->log();
    // Settings that are saved (the first launch's welcome tour and the
    // commands) go nowhere near the node.
    EXPECT_TRUE(probe().waitFor(
        [&] { return probe().managedWindowOf(static_cast<std::uint32_t>(program->pid())).has_value(); }, kXTimeout))
        << "no welcome tour";
    xcb_window_t term = focusedXterm("xterm", "80x24+300+200");
    ASSERT_TRUE(program->command({"halvorin://rightHalf"}));
    EXPECT_TRUE(landsOn(probe(), term, Rect(800, 0, 800, 1000), kXTimeout));
    EXPECT_TRUE(program->stop());

    struct stat after {};
    ASSERT_EQ(::lstat(node.c_str(), &after), 0);
    EXPECT_TRUE(S_ISCHR(after.st_mode));
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_rdev, before.st_rdev);
    EXPECT_EQ(fs::read_symlink(settings()), node);
    for (const auto& entry : fs::directory_iterator(settings().parent_path()))
        EXPECT_EQ(entry.path(), settings()) << "nothing else is made beside the link";
    for (const auto& entry : fs::directory_iterator(program->folder()))
        EXPECT_FALSE(entry.path().filename().string().starts_with("zero.")) << entry.path();
}

TEST_F(HostileWorldOnX, APlantedCrashFolderLinkIsRefusedAndPrivateFoldersAreClosed) {
    program = std::make_unique<RealProgram>(*desktop);
    const fs::path elsewhere = program->folder() / "elsewhere";
    fs::create_directories(elsewhere);
    fs::permissions(elsewhere, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
    fs::create_directories(program->xdg().state() / "halvorin");
    fs::create_directory_symlink(elsewhere, program->xdg().state() / "halvorin" / "crashes");

    ASSERT_TRUE(program->start());
    EXPECT_NE(program->log().find("refusing the crash reports folder"), std::string::npos) << program->log();
    ASSERT_TRUE(program->command({"halvorin://save-layout/Work"}));
    EXPECT_TRUE(fs::is_regular_file(program->xdg().data() / "halvorin" / "layouts.json"));
    EXPECT_EQ(modeOf(program->xdg().data() / "halvorin"), 0700u);
    EXPECT_EQ(modeOf(program->xdg().state() / "halvorin"), 0700u);
    EXPECT_EQ(modeOf(program->xdg().config() / "halvorin"), 0700u);

    // A crash writes its report nowhere beyond the link.
    ASSERT_TRUE(program->crash(SIGABRT));
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

TEST_F(HostileWorldOnX, BadUrlCommandsSaySoExitNonZeroAndRunNothing) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    const Rect start(300, 200, 400, 300);
    xcb_window_t window = focusedPlainWindow(start);
    const auto before = probe().outerFrame(window);
    struct Case {
        const char* url;
        const char* said;
    };
    const std::vector<Case> cases = {
        {"halvorin://frobnicate", "names no command of Halvorin"},
        {"halvorin://", "names no command"},
        {"halvorin:leftHalf", "names no command"},
        {"halvorin://LeftHalf", "names no command of Halvorin"},
        {"halvorin://leftHalf%00", "holds an escape that is no text"},
        {"halvorin://leftHalf%0A", "holds an escape that is no text"},
        {"halvorin://%zz", "is not a well-formed URL"},
        {"halvorin://leftHalf%ff", "holds an escape that is no text"},
        {"halvorin://leftHalf%C2%85", "holds an escape that is no text"},
        {"halvorin://leftHalf\u0085", "control character"},
        {"halvorin://left Half", "is not a well-formed URL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const Ended ended = launch(c.url);
        EXPECT_EQ(ended.status, 2) << ended.said;
        EXPECT_NE(ended.said.find(c.said), std::string::npos) << ended.said;
    }
    // Nothing ran: a good command after them all is the only one to move it.
    ASSERT_TRUE(program->command({"halvorin://rightHalf"}));
    EXPECT_TRUE(frameBecomes(window, kRightHalf));
    EXPECT_NE(before, std::optional<Rect>(kRightHalf));
}

TEST_F(HostileWorldOnX, ALayoutSaveThatFailsIsSaidAndGivesANonZeroStatus) {
    if (::geteuid() != 0) GTEST_SKIP() << "a folder this user may not write needs another user";
    program = std::make_unique<RealProgram>(*desktop);
    // The layouts' folder is another user's: nothing may be written there.
    const fs::path folder = program->xdg().data() / "halvorin";
    fs::create_directories(folder);
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    ASSERT_TRUE(program->start());

    const Ended ended = launch("halvorin://save-layout/Work");
    EXPECT_EQ(ended.status, 1) << ended.said;
    EXPECT_NE(ended.said.find("the layout \"Work\" was not saved"), std::string::npos) << ended.said;
    EXPECT_NE(ended.said.find("belongs to uid 65534"), std::string::npos) << ended.said;
    EXPECT_TRUE(program->waitForLog("the layouts were not saved", kXTimeout)) << program->log();
    EXPECT_FALSE(fs::exists(folder / "layouts.json"));
    // The layout lives on in memory: it can still be restored.
    EXPECT_EQ(launch("halvorin://layout/Work").status, 0);
}

// A client whose size hints make no sense: resize increments of -7 beside a
// 0x0 minimum and maximum and a zero aspect. openbox takes the increments
// as sides of 65529 pixels; the server must outlive every snap of it.
xcb_window_t absurdlyHintedWindow(XProbe& probe) {
    xcb_connection_t* c = probe.connection();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 300, 200, 400, 300, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    // WM_SIZE_HINTS: flags (program position and size, minimum, maximum,
    // increments, aspect), four unused, minimum, maximum, increments, aspects.
    std::int32_t hints[18] = {};
    hints[0] = (1 << 2) | (1 << 3) | (1 << 4) | (1 << 5) | (1 << 6) | (1 << 7);
    hints[9] = -7;
    hints[10] = -7;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                        hints);
    const auto pid = static_cast<std::uint32_t>(::getpid());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, probe.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    static constexpr char kClass[] = "odd-hints\0OddHints";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof kClass, kClass);
    probe.watch(window);
    xcb_map_window(c, window);
    xcb_flush(c);
    return window;
}

TEST_F(HostileWorldOnX, AWindowWithAbsurdSizeHintsIsSnappedAndTheServerLives) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    const xcb_window_t odd = absurdlyHintedWindow(probe());
    ASSERT_TRUE(probe().waitFor([&] { return probe().wmState(odd) == 1u && probe().viewable(odd); }, kXTimeout))
        << "the server or the window manager did not survive the window's start";
    ASSERT_TRUE(focus(odd));
    for (const char* url :
         {"halvorin://leftHalf", "halvorin://maximize", "halvorin://center", "halvorin://rightHalf"}) {
        SCOPED_TRACE(url);
        ASSERT_TRUE(program->command({url}));
        desktop->platform().sync();
        ASSERT_TRUE(probe().outerFrame(odd)) << "the server is gone";
    }
    // The server, the window manager and the program still work.
    xcb_window_t plain = focusedPlainWindow(Rect(200, 200, 300, 300));
    ASSERT_TRUE(program->command({"halvorin://leftHalf"}));
    EXPECT_TRUE(frameBecomes(plain, kLeftHalf));
    EXPECT_TRUE(program->running());
}

FakeBusService::Object notificationServer() {
    static const char* kXml = R"(<node><interface name="org.freedesktop.Notifications">
  <method name="Notify">
    <arg direction="in" type="s"/><arg direction="in" type="u"/><arg direction="in" type="s"/>
    <arg direction="in" type="s"/><arg direction="in" type="s"/><arg direction="in" type="as"/>
    <arg direction="in" type="a{sv}"/><arg direction="in" type="i"/><arg direction="out" type="u"/>
  </method></interface></node>)";
    return {"/org/freedesktop/Notifications", kXml,
            [](const std::string&, GVariant*) { return g_variant_new("(u)", 1U); }};
}

TEST_F(HostileWorldOnX, TheSessionBusGoingAwayAndComingBackIsSurvived) {
    xcb_window_t tray = launchTrayer(*desktop);
    program = std::make_unique<RealProgram>(*desktop);
    // An installed application that a saved layout launches: GIO announces
    // the launch on the session bus.
    program->xdg().installApplication("org.test.Clock", "Name=Clock\nExec=xclock -geometry 200x200+500+300\n");
    fs::create_directories(program->xdg().data() / "halvorin");
    std::ofstream(program->xdg().data() / "halvorin" / "layouts.json")
        << R"([{"created": 1, "id": "1B4E28BA-2FA1-41D2-883F-0016D3CCA427", "name": "Clock", "windows": [)"
        << R"({"appName": "Clock", "bundleID": "org.test.Clock", "title": "xclock", "x": 500, "y": 300,)"
        << R"( "width": 200, "height": 200}]}])";
    // With the desktop's own settings backend, which takes the shared
    // session-bus connection at start.
    const std::string backend = std::getenv("GSETTINGS_BACKEND") ? std::getenv("GSETTINGS_BACKEND") : "";
    ::unsetenv("GSETTINGS_BACKEND");
    const bool started = program->start();
    if (!backend.empty()) ::setenv("GSETTINGS_BACKEND", backend.c_str(), 1);
    ASSERT_TRUE(started);
    const auto before = probe().clientList();
    ASSERT_TRUE(program->command({"halvorin://layout/Clock"}));
    ASSERT_TRUE(probe().waitFor([&] { return probe().clientList().size() > before.size(); }, kXTimeout))
        << "the layout launched nothing\n"
        << program->log();

    desktop->stopBus();
    // Given the time a closed bus takes to be noticed, the program still runs.
    EXPECT_EQ(program->waitExit(3s), std::nullopt) << "the program ended with its bus\n" << program->log();
    ASSERT_TRUE(program->running());

    // Without a bus: URL commands, hot keys and the tray work.
    xcb_window_t window = focusedPlainWindow(Rect(300, 200, 400, 300));
    // The tray's strut takes the bottom 28 pixels.
    ASSERT_TRUE(program->command({"halvorin://rightHalf"}));
    EXPECT_TRUE(frameBecomes(window, Rect(800, 0, 800, 972)));
    chord(probe().connection(), {kControlL, kAltL, kLeft});
    EXPECT_TRUE(frameBecomes(window, Rect(0, 0, 800, 972))) << "the hot key did nothing";
    std::optional<Rect> icon;
    ASSERT_TRUE(probe().waitFor(
        [&] { return (icon = dockedIcon(probe(), tray, static_cast<std::uint32_t>(program->pid()))).has_value(); },
        kXTimeout));
    clickAt(probe(), Point{icon->midX(), icon->midY()});
    ASSERT_TRUE(probe().waitFor(
        [&] {
            for (const auto& overlay : probe().overlays())
                if (overlay.pid == static_cast<std::uint32_t>(program->pid()) && overlay.frame.height() > 200)
                    return true;
            return false;
        },
        kXTimeout))
        << "no menu after the click";
    chord(probe().connection(), {keysym::kEscape});

    // A bus again: notifications reach the desktop again.
    desktop->startBus();
    FakeBusService server(*desktop->programEnvironment().at("DBUS_SESSION_BUS_ADDRESS"),
                          "org.freedesktop.Notifications", {notificationServer()});
    desktop->stopWindowManager();
    ASSERT_TRUE(program->command({"halvorin://leftHalf"}));
    EXPECT_TRUE(server.waitForCalls(1, kXTimeout)) << program->log();
    desktop->startWindowManager();
}

TEST_F(HostileWorldOnX, AHangUpEndsInOrderAndTheSocketGoes) {
    // Started as from a terminal: hang-ups not ignored (a program started
    // with them ignored keeps ignoring them).
    struct sigaction byDefault {
    }, inherited{};
    byDefault.sa_handler = SIG_DFL;
    ::sigaction(SIGHUP, &byDefault, &inherited);
    startProgram();
    ::sigaction(SIGHUP, &inherited, nullptr);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(fs::exists(socket()));
    ::kill(program->pid(), SIGHUP);
    const auto status = program->waitExit(kXTimeout);
    ASSERT_TRUE(status) << "halvorin outlived the hang-up";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status;
    EXPECT_FALSE(fs::exists(socket()));
    EXPECT_EQ(sanitizerReport(program->log()), std::nullopt);
}

TEST_F(HostileWorldOnX, ACrashLeavesNoSocketBehind) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_TRUE(fs::exists(socket()));
    ASSERT_TRUE(program->crash(SIGABRT));
    EXPECT_FALSE(fs::exists(socket())) << "the next launch would find the socket of a program that is gone";
}

} // namespace
} // namespace halvorin::e2e
