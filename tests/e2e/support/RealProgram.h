// Starting the real halvorin program (and other programs) in end-to-end
// tests: its log, its exit, the key chords typed with XTest, and an openbox
// configuration without the key bindings that would take our hot keys.
#pragma once

#include "e2e/support/TestDesktop.h"

#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace halvorin::e2e {

// openbox without any key binding (its defaults take Control+Alt+arrows).
inline constexpr const char* kOpenboxRcWithoutBindings = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <desktops><number>1</number></desktops>
  <keyboard></keyboard>
  <mouse></mouse>
</openbox_config>
)";

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A program started by the test with its output in a log; its exit status
// is kept. Killed (with its group) when dropped while still running.
class Program {
public:
    // `overrides` change the test's own environment; nullopt unsets.
    Program(const std::vector<std::string>& argv, const std::map<std::string, std::optional<std::string>>& overrides,
            const std::filesystem::path& log)
        : m_log(log) {
        std::map<std::string, std::string> env;
        for (char** e = environ; *e; ++e) {
            std::string entry(*e);
            auto eq = entry.find('=');
            if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
        }
        for (const auto& [k, v] : overrides) {
            if (v) env[k] = *v;
            else env.erase(k);
        }
        std::vector<std::string> envs;
        for (const auto& [k, v] : env) envs.push_back(k + "=" + v);
        std::vector<std::string> args = argv;
        std::vector<char*> argp, envp;
        for (auto& a : args) argp.push_back(a.data());
        argp.push_back(nullptr);
        for (auto& e : envs) envp.push_back(e.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attr, 0);
        if (::posix_spawn(&m_pid, argp[0], &actions, &attr, argp.data(), envp.data()) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
    ~Program() {
        if (m_pid > 0 && !m_status) {
            ::kill(-m_pid, SIGKILL);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    pid_t pid() const { return m_pid; }
    bool running() {
        if (m_status) return false;
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;
        return info.si_pid == 0;
    }
    // Waits (on a pidfd) up to `timeout` for the exit; its wait status.
    std::optional<int> waitExit(std::chrono::milliseconds timeout) {
        if (m_status || m_pid <= 0) return m_status;
        int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, m_pid, 0));
        if (pidfd < 0) return std::nullopt;
        pollfd pfd{pidfd, POLLIN, 0};
        ::poll(&pfd, 1, static_cast<int>(timeout.count()));
        ::close(pidfd);
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) m_status = status;
        return m_status;
    }
    std::string log() const { return readFile(m_log); }

    // Waits until the log holds `text`, woken by inotify on the log file.
    bool waitForLog(const std::string& text, std::chrono::milliseconds timeout) {
        int fd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (fd < 0) return false;
        ::inotify_add_watch(fd, m_log.c_str(), IN_MODIFY | IN_CLOSE_WRITE);
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        bool found = false;
        for (;;) {
            if (log().find(text) != std::string::npos) {
                found = true;
                break;
            }
            if (!running()) break;
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                              std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd pfd{fd, POLLIN, 0};
            if (::poll(&pfd, 1, static_cast<int>(left.count())) > 0) {
                char buf[4096];
                while (::read(fd, buf, sizeof buf) > 0) {}
            }
        }
        ::close(fd);
        return found;
    }

private:
    pid_t m_pid = -1;
    std::filesystem::path m_log;
    std::optional<int> m_status;
};

// The probe's connection as a keyboard (XTest).
inline void chord(xcb_connection_t* conn, const std::vector<std::uint32_t>& keysyms) {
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

// The built halvorin program: as CMake tells, else beside this test in the
// build tree (app/halvorin).
inline std::string halvorinProgram() {
    if (const char* given = std::getenv("HALVORIN_PROGRAM"); given && *given == '/' && std::filesystem::exists(given))
        return given;
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return (self.parent_path().parent_path().parent_path() / "app" / "halvorin").string();
}

// A private home for one run of the real program: its settings folder
// (XDG_CONFIG_HOME) holding `settings`, its runtime folder (XDG_RUNTIME_DIR,
// 0700) and its logs, in a fresh folder under /tmp removed when dropped.
class ProgramHome {
public:
    explicit ProgramHome(const std::string& settings = "{\"animate\": false}\n") {
        char pattern[] = "/tmp/halvorin-e2e.XXXXXX";
        if (::mkdtemp(pattern)) m_dir = pattern;
        std::filesystem::create_directories(m_dir / "config" / "halvorin");
        std::filesystem::create_directories(m_dir / "runtime");
        ::chmod((m_dir / "runtime").c_str(), 0700);
        std::ofstream(m_dir / "config" / "halvorin" / "settings.json") << settings;
    }
    ~ProgramHome() {
        std::error_code ignored;
        if (!m_dir.empty()) std::filesystem::remove_all(m_dir, ignored);
    }
    ProgramHome(const ProgramHome&) = delete;
    ProgramHome& operator=(const ProgramHome&) = delete;

    const std::filesystem::path& dir() const { return m_dir; }
    // The desktop's environment for programs, with this home's folders.
    std::map<std::string, std::optional<std::string>> environment(const TestDesktop& desktop) const {
        auto env = desktop.programEnvironment();
        env["XDG_CONFIG_HOME"] = (m_dir / "config").string();
        env["XDG_RUNTIME_DIR"] = (m_dir / "runtime").string();
        return env;
    }
    // Starts the program on `desktop` with its log in halvorin.log and
    // waits until it says it is ready.
    ::testing::AssertionResult start(const TestDesktop& desktop, std::unique_ptr<Program>& program) const {
        program = std::make_unique<Program>(std::vector<std::string>{halvorinProgram()}, environment(desktop),
                                            m_dir / "halvorin.log");
        if (program->pid() <= 0) return ::testing::AssertionFailure() << "cannot start " << halvorinProgram();
        if (!program->waitForLog("halvorin: ready", std::chrono::seconds(20))) {
            auto failure = ::testing::AssertionFailure() << "halvorin did not get ready";
            if (auto status = program->waitExit(std::chrono::milliseconds(0)))
                failure << " (wait status " << *status << ")";
            return failure << "\n" << program->log();
        }
        return ::testing::AssertionSuccess();
    }
    // Writes openbox's configuration without key bindings; its path.
    std::string openboxConfigWithoutBindings() const {
        std::ofstream(m_dir / "rc.xml") << kOpenboxRcWithoutBindings;
        return (m_dir / "rc.xml").string();
    }

private:
    std::filesystem::path m_dir;
};

} // namespace halvorin::e2e
