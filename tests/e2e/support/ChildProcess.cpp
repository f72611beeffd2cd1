// A child process the end-to-end fixture started.
#include "e2e/support/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <stdexcept>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace halvorin::e2e {

namespace {

std::vector<std::string> mergedEnvironment(const std::map<std::string, std::optional<std::string>>& overrides) {
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry(*e);
        auto eq = entry.find('=');
        if (eq == std::string::npos) continue;
        env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [key, value] : overrides) {
        if (value) env[key] = *value;
        else env.erase(key);
    }
    std::vector<std::string> out;
    for (const auto& [key, value] : env) out.push_back(key + "=" + value);
    return out;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (auto& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

} // namespace

ChildProcess::ChildProcess(const Options& options) : m_name(options.argv.at(0)), m_logPath(options.logPath) {
    // Everything the child needs is built before fork: between fork and
    // exec only async-signal-safe calls are allowed.
    std::vector<std::string> argv = options.argv;
    std::vector<std::string> envp = mergedEnvironment(options.env);
    std::vector<char*> argvp = pointers(argv);
    std::vector<char*> envpp = pointers(envp);
    const std::string log = options.logPath.empty() ? "/dev/null" : options.logPath;
    const int inheritFd = options.inheritFd;

    m_pid = ::fork();
    if (m_pid < 0) throw std::runtime_error(std::string("fork failed: ") + std::strerror(errno));
    if (m_pid == 0) {
        ::setpgid(0, 0);
        int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (out >= 0) {
            ::dup2(out, 1);
            ::dup2(out, 2);
        }
        if (in >= 0) ::dup2(in, 0);
        if (inheritFd >= 0) ::fcntl(inheritFd, F_SETFD, 0);
        ::execvpe(argvp[0], argvp.data(), envpp.data());
        ::_exit(127);
    }
    // Also from here, so that signalling the group cannot race the child's setpgid.
    ::setpgid(m_pid, m_pid);
}

ChildProcess::~ChildProcess() { stop(SIGTERM, std::chrono::milliseconds(3000)); }

bool ChildProcess::running() {
    if (m_reaped) return false;
    // WNOWAIT: an exited child stays a zombie until stop() reaps it, so its
    // pid (and process group id) cannot be reused while we may signal it.
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;
    return info.si_pid == 0;
}

std::optional<int> ChildProcess::waitExit(std::chrono::milliseconds timeout) {
    if (m_reaped || m_pid <= 0) return m_status;
    if (running()) {
        int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, m_pid, 0));
        if (pidfd >= 0) {
            pollfd pfd{pidfd, POLLIN, 0};
            ::poll(&pfd, 1, static_cast<int>(timeout.count()));
            ::close(pidfd);
        }
        if (running()) return std::nullopt;
    }
    // Helpers it forked and left behind go with it; until the reap the
    // exited process keeps its pid, so the group cannot be another's yet.
    ::kill(-m_pid, SIGKILL);
    int status = 0;
    if (::waitpid(m_pid, &status, 0) == m_pid) m_status = status;
    m_reaped = true;
    return m_status;
}

std::optional<int> ChildProcess::stop(int signal, std::chrono::milliseconds grace) {
    if (m_reaped || m_pid <= 0) return m_status;
    ::kill(-m_pid, signal);
    if (auto status = waitExit(grace)) return status;
    // Whatever is left in the group (the program, or helpers it forked).
    ::kill(-m_pid, SIGKILL);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_reaped = true;
    return std::nullopt;
}

std::string ChildProcess::logTail(std::size_t lines) const {
    std::ifstream in(m_logPath);
    std::deque<std::string> tail;
    for (std::string line; std::getline(in, line);) {
        tail.push_back(line);
        if (tail.size() > lines) tail.pop_front();
    }
    std::string out;
    for (const auto& line : tail) out += "  | " + line + "\n";
    return out;
}

} // namespace halvorin::e2e
