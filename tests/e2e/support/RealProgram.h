// The real halvorin program on a test desktop: its own private XDG folders
// and log, the second launches that hand it URL commands, and its orderly
// end on SIGTERM, checked for the exit status and for sanitizer reports.
#pragma once

#include "e2e/support/ChildProcess.h"
#include "e2e/support/Keys.h"
#include "e2e/support/TestDesktop.h"
#include "e2e/support/XdgFolders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace halvorin::e2e {

// The built halvorin program: as CMake tells (HALVORIN_PROGRAM), else beside
// this test in the build tree (app/halvorin).
std::string halvorinProgram();
std::string readFile(const std::filesystem::path& path);
// The first line of `log` that a sanitizer wrote (an error, a leak, a
// runtime error); nothing when it holds none.
std::optional<std::string> sanitizerReport(const std::string& log);

class RealProgram {
public:
    // Animation off, so that tests can wait for final frames; the welcome
    // tour finished and the offer to turn off the desktop's tiling made, so
    // that neither opens a window nor takes the focus (tests of those start
    // with settings of their own).
    static constexpr const char* kDefaultSettings =
        "{\"animate\": false, \"welcomed\": true, \"macTilingAsked\": true}\n";

    // Makes the program's folders under the desktop's, with `settings` as
    // its settings file; starts nothing yet.
    explicit RealProgram(const TestDesktop& desktop, const std::string& settings = kDefaultSettings);
    // Kills the program if it still runs (stop() is what checks its end).
    ~RealProgram();
    RealProgram(const RealProgram&) = delete;
    RealProgram& operator=(const RealProgram&) = delete;

    // Starts the program and waits until it says it is ready. A run before
    // this one on the same folders keeps its log as earlier-N.log.
    ::testing::AssertionResult start();
    // Runs `halvorin <args>` as a second launch (handing a URL command to
    // the running instance) to its end; success when it exits with status 0
    // and reports nothing through a sanitizer.
    ::testing::AssertionResult command(const std::vector<std::string>& args);
    // The same launch left running (many may run at once), with its own log
    // beside the program's; ended() waits for it and judges it as command()
    // does.
    std::unique_ptr<ChildProcess> launch(const std::vector<std::string>& args);
    static ::testing::AssertionResult ended(ChildProcess& launched);
    // Ends the program with SIGTERM; success when it exits with status 0
    // and its log holds no sanitizer report. Also says how an earlier end
    // went when the program is already gone.
    ::testing::AssertionResult stop();

    // Ends the program with `signal`, as a crash would, and waits until it
    // has died of it. The log of that run is set aside as crashed-N.log, so
    // that whatever a sanitizer says about a deliberate crash is excused for
    // that run alone; start() may then run the program again on the same
    // folders (its settings and its crash reports), with a fresh log.
    ::testing::AssertionResult crash(int signal);

    // Waits up to `timeout` for the program to end by itself; its wait
    // status, nothing while it still runs.
    std::optional<int> waitExit(std::chrono::milliseconds timeout) {
        return m_process ? m_process->waitExit(timeout) : std::nullopt;
    }
    bool running() { return m_process && m_process->running(); }
    pid_t pid() const { return m_process ? m_process->pid() : -1; }
    const XdgFolders& xdg() const { return m_xdg; }
    // The folder holding its XDG folders and logs.
    const std::filesystem::path& folder() const { return m_dir; }
    std::string log() const { return readFile(m_dir / "halvorin.log"); }
    // Its log and those of the second launches, for a failure message.
    std::string diagnostics() const;
    // The environment it runs with: the desktop's, with its own XDG folders
    // and `extraEnvironment` on top.
    std::map<std::string, std::optional<std::string>> environment() const;
    // Variables a test sets (or, empty, removes) for the program's runs.
    std::map<std::string, std::optional<std::string>> extraEnvironment;
    // Waits until the log holds `text` (woken by inotify on the log);
    // false when the program ends or the time runs out first.
    bool waitForLog(const std::string& text, std::chrono::milliseconds timeout);

private:
    // Whether a finished launch went cleanly: status 0, no sanitizer report.
    static ::testing::AssertionResult endedCleanly(const std::string& what, std::optional<int> status,
                                                   const std::filesystem::path& log);

    const TestDesktop& m_desktop;
    std::filesystem::path m_dir;
    XdgFolders m_xdg;
    std::unique_ptr<ChildProcess> m_process;
    int m_commands = 0;
    int m_crashes = 0;
    int m_runs = 0;
};

} // namespace halvorin::e2e
