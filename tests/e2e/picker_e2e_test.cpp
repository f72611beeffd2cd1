// The window picker in the halvorin program on a private desktop: three
// xterms, Control+Alt+Left, the picker hot key, typing to filter and Return
// placing the chosen xterm in the other half; Esc closing it untouched. A
// screenshot of the open picker is kept in the build folder.
#include "e2e/support/DesktopFixture.h"

#include <QImage>

#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace halvorin::e2e {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kControlL = 0xffe3, kAltL = 0xffe9, kLeft = 0xff51, kSpace = 0x20, kReturn = 0xff0d,
                        kEscape = 0xff1b;
// The Xvfb screen; openbox here has no panel, so all of it is visible.
const Rect kScreen(0, 0, 1600, 1000);
const Rect kLeftHalf(0, 0, 800, 1000);
const Rect kRightHalf(800, 0, 800, 1000);

// openbox without key bindings (its defaults take Control+Alt+arrows).
constexpr const char* kOpenboxRc = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <desktops><number>1</number></desktops>
  <keyboard></keyboard>
  <mouse></mouse>
</openbox_config>
)";

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The halvorin program, its output in a log; killed with its group when dropped.
class Halvorin {
public:
    Halvorin(const std::string& program, const std::map<std::string, std::string>& overrides, fs::path log)
        : m_log(std::move(log)) {
        std::map<std::string, std::string> env;
        for (char** e = environ; *e; ++e) {
            std::string entry(*e);
            if (auto eq = entry.find('='); eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
        }
        for (const auto& [k, v] : overrides) env[k] = v;
        std::vector<std::string> envs;
        for (const auto& [k, v] : env) envs.push_back(k + "=" + v);
        std::vector<char*> envp;
        for (auto& e : envs) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string path = program;
        char* argv[] = {path.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, m_log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attr, 0);
        if (::posix_spawn(&m_pid, argv[0], &actions, &attr, argv, envp.data()) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
    ~Halvorin() {
        if (m_pid <= 0) return;
        ::kill(-m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
    Halvorin(const Halvorin&) = delete;
    Halvorin& operator=(const Halvorin&) = delete;

    pid_t pid() const { return m_pid; }
    bool running() const {
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;
        return info.si_pid == 0;
    }
    std::string log() const { return readFile(m_log); }
    // Waits until the log holds `text`, woken by inotify on the log file.
    bool waitForLog(const std::string& text, std::chrono::milliseconds timeout) const {
        int fd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (fd < 0) return false;
        ::inotify_add_watch(fd, m_log.c_str(), IN_MODIFY | IN_CLOSE_WRITE);
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        bool found = false;
        for (;;) {
            if ((found = log().find(text) != std::string::npos) || !running()) break;
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd pfd{fd, POLLIN, 0};
            if (::poll(&pfd, 1, static_cast<int>(left.count())) > 0) {
                char buf[4096];
                while (::read(fd, buf, sizeof buf) > 0) {
                }
            }
        }
        ::close(fd);
        return found;
    }

private:
    pid_t m_pid = -1;
    fs::path m_log;
};

std::string halvorinProgram() {
    if (const char* given = std::getenv("HALVORIN_PROGRAM"); given && *given == '/' && fs::exists(given)) return given;
    std::error_code error;
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    return (self.parent_path().parent_path().parent_path() / "app" / "halvorin").string();
}

// Presses keys through XTest in order, releases them in reverse, and syncs.
void chord(xcb_connection_t* conn, const std::vector<std::uint32_t>& keysyms) {
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(conn);
    std::vector<xcb_keycode_t> codes;
    for (auto sym : keysyms) {
        xcb_keycode_t* found = xcb_key_symbols_get_keycode(symbols, sym);
        codes.push_back(found ? found[0] : 0);
        std::free(found);
        EXPECT_NE(codes.back(), 0) << "no key types keysym " << std::hex << sym;
    }
    xcb_key_symbols_free(symbols);
    for (auto code : codes) xcb_test_fake_input(conn, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    for (auto it = codes.rbegin(); it != codes.rend(); ++it)
        xcb_test_fake_input(conn, XCB_KEY_RELEASE, *it, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    std::free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr));
}

void type(xcb_connection_t* conn, const std::string& text) {
    for (char c : text) chord(conn, {static_cast<std::uint32_t>(c)});
}

// Tells, without taking part, whether a client holds the keyboard: a grab
// moves the focus away from the focused window with a FocusOut in Grab mode,
// and its end brings it back with a FocusIn in Ungrab mode (X Protocol,
// focus events).
class GrabWatch {
public:
    GrabWatch(const std::string& display, const std::vector<xcb_window_t>& windows) {
        m_conn = xcb_connect(display.c_str(), nullptr);
        const std::uint32_t mask = XCB_EVENT_MASK_FOCUS_CHANGE;
        for (xcb_window_t w : windows) xcb_change_window_attributes(m_conn, w, XCB_CW_EVENT_MASK, &mask);
        sync();
    }
    ~GrabWatch() { xcb_disconnect(m_conn); }
    GrabWatch(const GrabWatch&) = delete;
    GrabWatch& operator=(const GrabWatch&) = delete;

    // After a round trip, so that every focus event the server sent before now has been read.
    bool grabbed() {
        sync();
        while (xcb_generic_event_t* e = xcb_poll_for_event(m_conn)) {
            const auto type = e->response_type & 0x7f;
            if (type == XCB_FOCUS_IN || type == XCB_FOCUS_OUT) {
                const auto mode = reinterpret_cast<xcb_focus_in_event_t*>(e)->mode;
                if (mode == XCB_NOTIFY_MODE_GRAB) m_grabbed = true;
                if (mode == XCB_NOTIFY_MODE_UNGRAB) m_grabbed = false;
            }
            std::free(e);
        }
        return m_grabbed;
    }

private:
    void sync() { std::free(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr)); }

    xcb_connection_t* m_conn = nullptr;
    bool m_grabbed = false;
};

class PickerOnX : public DesktopFixture, public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/halvorin-picker.XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
        fs::create_directories(dir / "config" / "halvorin");
        fs::create_directories(dir / "runtime");
        ::chmod((dir / "runtime").c_str(), 0700);
        std::ofstream(dir / "config" / "halvorin" / "settings.json") << "{\"animate\": false}\n";
        std::ofstream(dir / "rc.xml") << kOpenboxRc;
        start({WindowManagerKind::openbox, false, (dir / "rc.xml").string()});
    }
    void TearDown() override {
        if (HasFailure() && halvorin) std::cerr << "--- halvorin.log\n" << halvorin->log() << "\n";
        halvorin.reset();
        stop(HasFailure());
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    void startHalvorin() {
        halvorin = std::make_unique<Halvorin>(halvorinProgram(),
                                              std::map<std::string, std::string>{
                                                  {"XDG_CONFIG_HOME", (dir / "config").string()},
                                                  {"XDG_RUNTIME_DIR", (dir / "runtime").string()},
                                                  {"DISPLAY", desktop->display()}},
                                              dir / "halvorin.log");
        ASSERT_GT(halvorin->pid(), 0) << "cannot start " << halvorinProgram();
        ASSERT_TRUE(halvorin->waitForLog("halvorin: ready", 20s)) << "halvorin did not get ready";
    }

    // The picker's panel: a shown override-redirect window over `area`.
    std::optional<xcb_window_t> panelOver(const Rect& area) {
        xcb_connection_t* c = probe().connection();
        auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, probe().root()), nullptr);
        if (!tree) return std::nullopt;
        std::optional<xcb_window_t> found;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
            auto* attrs = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
            auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, children[i]), nullptr);
            if (attrs && geometry && attrs->override_redirect && attrs->map_state == XCB_MAP_STATE_VIEWABLE &&
                Rect(geometry->x, geometry->y, geometry->width, geometry->height) == area)
                found = children[i];
            std::free(attrs);
            std::free(geometry);
        }
        std::free(tree);
        return found;
    }
    // Waits until the picker over the right half is shown and holds the
    // keyboard (keys typed before that would go to the focused xterm).
    ::testing::AssertionResult pickerOpens(GrabWatch& grab) {
        if (!probe().waitFor([&] { return panelOver(kRightHalf).has_value(); }, kXTimeout))
            return ::testing::AssertionFailure() << "no picker over the right half\n" << probe().describe();
        if (!test::waitUntil([&] { return grab.grabbed(); }, 5000))
            return ::testing::AssertionFailure() << "the open picker does not hold the keyboard";
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult pickerCloses(GrabWatch& grab) {
        if (!probe().waitFor([&] { return !panelOver(kRightHalf); }, kXTimeout))
            return ::testing::AssertionFailure() << "the picker stays";
        if (!test::waitUntil([&] { return !grab.grabbed(); }, 5000))
            return ::testing::AssertionFailure() << "the keyboard stays held";
        return ::testing::AssertionSuccess();
    }
    void screenshot(const QString& name) {
        xcb_connection_t* c = probe().connection();
        auto* image = xcb_get_image_reply(
            c,
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, probe().root(), 0, 0, static_cast<std::uint16_t>(kScreen.width()),
                          static_cast<std::uint16_t>(kScreen.height()), ~0u),
            nullptr);
        ASSERT_TRUE(image);
        QImage shot(xcb_get_image_data(image), static_cast<int>(kScreen.width()), static_cast<int>(kScreen.height()),
                    QImage::Format_RGB32);
        fs::create_directories(HALVORIN_RENDER_DIR);
        EXPECT_TRUE(shot.copy().save(QString(HALVORIN_RENDER_DIR) + "/" + name));
        std::free(image);
    }
    // What the screen shows in `area`, as raw pixels.
    std::string pixels(const Rect& area) {
        xcb_connection_t* c = probe().connection();
        auto* image = xcb_get_image_reply(
            c,
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, probe().root(), static_cast<std::int16_t>(area.minX()),
                          static_cast<std::int16_t>(area.minY()), static_cast<std::uint16_t>(area.width()),
                          static_cast<std::uint16_t>(area.height()), ~0u),
            nullptr);
        if (!image) return {};
        std::string out(reinterpret_cast<const char*>(xcb_get_image_data(image)),
                        static_cast<std::size_t>(xcb_get_image_data_length(image)));
        std::free(image);
        return out;
    }
    // Waits (up to 3 s, for the screenshot only) until what `area` shows
    // stays the same over several frames: the picker's fades and springs
    // have come to rest.
    void settle(const Rect& area) {
        std::string last;
        int same = 0;
        test::waitUntil(
            [&] {
                std::string now = pixels(area);
                same = now == last ? same + 1 : 0;
                last = std::move(now);
                return same >= 25;
            },
            3000);
    }
    std::optional<Rect> frameOf(xcb_window_t w) { return probe().outerFrame(w); }
    // Within an xterm's resize increments of `tile`: the origin exact, the
    // size no larger and short by less than a character cell.
    bool within(xcb_window_t w, const Rect& tile) {
        auto f = frameOf(w);
        return f && f->minX() == tile.minX() && f->minY() == tile.minY() && f->width() <= tile.width() &&
               f->width() > tile.width() - 24 && f->height() <= tile.height() && f->height() > tile.height() - 24;
    }

    fs::path dir;
    std::unique_ptr<Halvorin> halvorin;
};

TEST_F(PickerOnX, ThePickerHotKeyFillsTheOtherHalfWithTheXtermTypedFor) {
    ASSERT_NO_FATAL_FAILURE(startHalvorin());
    // Charlie first, so that it is the last card until the query finds it.
    xcb_window_t charlie = desktop->launch({"xterm", "-T", "charlie", "-geometry", "60x20+900+500"});
    xcb_window_t bravo = desktop->launch({"xterm", "-T", "bravo", "-geometry", "60x20+700+300"});
    xcb_window_t alpha = desktop->launch({"xterm", "-T", "alpha", "-geometry", "60x20+100+100"});
    for (xcb_window_t w : {alpha, bravo, charlie}) probe().watch(w);
    probe().activate(alpha);
    ASSERT_TRUE(probe().waitFor([&] { return probe().activeWindow() == alpha; }, kXTimeout));
    const auto bravoBefore = frameOf(bravo);

    chord(probe().connection(), {kControlL, kAltL, kLeft});
    ASSERT_TRUE(probe().waitFor([&] { return within(alpha, kLeftHalf); }, kXTimeout)) << *frameOf(alpha);

    // Esc closes the picker and gives the keyboard back; nothing moves.
    GrabWatch grab(desktop->display(), {alpha, bravo, charlie});
    chord(probe().connection(), {kControlL, kAltL, kSpace});
    ASSERT_TRUE(pickerOpens(grab));
    chord(probe().connection(), {kEscape});
    EXPECT_TRUE(pickerCloses(grab));
    EXPECT_EQ(frameOf(bravo), bravoBefore);

    // Typing filters the cards; Return places the one left in the right half.
    chord(probe().connection(), {kControlL, kAltL, kSpace});
    ASSERT_TRUE(pickerOpens(grab));
    settle(kRightHalf);
    type(probe().connection(), "char");
    settle(kRightHalf);
    screenshot("picker_e2e.png");
    chord(probe().connection(), {kReturn});
    EXPECT_TRUE(probe().waitFor([&] { return within(charlie, kRightHalf); }, kXTimeout)) << *frameOf(charlie);
    EXPECT_TRUE(pickerCloses(grab)) << "after the pick";
    EXPECT_EQ(frameOf(bravo), bravoBefore) << "the other xterms stay where they are";
    EXPECT_TRUE(within(alpha, kLeftHalf));
    EXPECT_EQ(probe().activeWindow(), charlie) << "the picked xterm is activated";
    screenshot("picker_e2e_placed.png");
    ASSERT_TRUE(halvorin->running()) << "halvorin exited early";
}

} // namespace
} // namespace halvorin::e2e
