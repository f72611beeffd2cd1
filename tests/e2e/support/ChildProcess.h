// A child process the end-to-end fixture started: its own process group,
// its output in a log file, ended (TERM, then KILL) when dropped.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace halvorin::e2e {

class ChildProcess {
public:
    struct Options {
        std::vector<std::string> argv;
        // Set (or, with an empty optional, removed) on top of our environment.
        std::map<std::string, std::optional<std::string>> env;
        std::string logPath; // stdout and stderr; /dev/null when empty
        int inheritFd = -1;  // a descriptor the child keeps open (-displayfd)
    };

    // Starts the program; throws std::runtime_error when fork fails. A
    // program that cannot be executed exits at once with status 127.
    explicit ChildProcess(const Options& options);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return m_pid; }
    const std::string& name() const { return m_name; }
    const std::string& logPath() const { return m_logPath; }
    // False once the process has exited.
    bool running();
    // Waits up to `timeout` for the process to exit (on a pidfd, no polling
    // loop) and reaps it; its wait status, nothing while it still runs.
    std::optional<int> waitExit(std::chrono::milliseconds timeout);
    // Sends `signal` to the process group, waits up to `grace` for the exit,
    // then kills whatever is left of the group. The wait status when the
    // process ended within `grace` (or before), else nothing. Idempotent.
    std::optional<int> stop(int signal, std::chrono::milliseconds grace);
    // The log's last lines, for diagnostics.
    std::string logTail(std::size_t lines = 20) const;

private:
    pid_t m_pid = -1;
    bool m_reaped = false;
    std::optional<int> m_status; // once reaped within a wait
    std::string m_name;
    std::string m_logPath;
};

} // namespace halvorin::e2e
