// The real halvorin program on a test desktop.
#include "e2e/support/RealProgram.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <sstream>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace halvorin::e2e {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Generous: the program runs with sanitizers, beside other tests, and
// LeakSanitizer checks the whole heap on the way out. The wait for "ready"
// ends as it comes; on a 2-core machine under twice its cores' load it came
// after more than 20 s, with the window manager and clients beside it.
constexpr auto kReadyTimeout = 45s;
// A launch that hands a URL over lives through a whole start of the
// sanitizer build: under the same load one took more than 20 s to end.
constexpr auto kExitTimeout = 45s;

std::string describeStatus(int status) {
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return std::string("signal ") + ::strsignal(WTERMSIG(status));
    return "wait status " + std::to_string(status);
}

} // namespace

std::string halvorinProgram() {
    if (const char* given = std::getenv("HALVORIN_PROGRAM"); given && *given == '/' && fs::exists(given)) return given;
    std::error_code error;
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    return (self.parent_path().parent_path().parent_path() / "app" / "halvorin").string();
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::optional<std::string> sanitizerReport(const std::string& log) {
    // "==N==ERROR: AddressSanitizer: …", "==N==ERROR: LeakSanitizer: …",
    // "SUMMARY: UndefinedBehaviorSanitizer: …", "file:line:col: runtime error: …".
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        if (line.find("Sanitizer:") != std::string::npos || line.find("runtime error:") != std::string::npos)
            return line;
    return std::nullopt;
}

RealProgram::RealProgram(const TestDesktop& desktop, const std::string& settings)
    : m_desktop(desktop), m_dir([&] {
          fs::path dir = desktop.folder() / "halvorin";
          for (int n = 2; fs::exists(dir); ++n) dir = desktop.folder() / ("halvorin-" + std::to_string(n));
          fs::create_directories(dir);
          return dir;
      }()),
      m_xdg(m_dir) {
    fs::create_directories(m_xdg.config() / "halvorin");
    std::ofstream(m_xdg.config() / "halvorin" / "settings.json") << settings;
}

RealProgram::~RealProgram() {
    if (m_process) m_process->stop(SIGKILL, 0ms);
}

std::map<std::string, std::optional<std::string>> RealProgram::environment() const {
    auto env = m_desktop.programEnvironment();
    for (auto& [name, value] : m_xdg.environment()) env[name] = value;
    for (const auto& [name, value] : extraEnvironment) env[name] = value;
    return env;
}

::testing::AssertionResult RealProgram::start() {
    // An earlier run's log is set aside, so that its "ready" is never taken
    // for this run's: the logs are appended to, and a run that is still
    // starting has written nothing yet.
    const fs::path logPath = m_dir / "halvorin.log";
    if (fs::exists(logPath)) fs::rename(logPath, m_dir / ("earlier-" + std::to_string(++m_runs) + ".log"));
    ChildProcess::Options options;
    options.argv = {halvorinProgram()};
    options.env = environment();
    options.logPath = logPath.string();
    try {
        m_process = std::make_unique<ChildProcess>(options);
    } catch (const std::exception& e) {
        return ::testing::AssertionFailure() << "cannot start " << halvorinProgram() << ": " << e.what();
    }
    if (!waitForLog("halvorin: ready", kReadyTimeout)) {
        auto failure = ::testing::AssertionFailure() << "halvorin did not get ready";
        if (auto status = m_process->waitExit(0ms)) failure << " (" << describeStatus(*status) << ")";
        return failure << "\n" << log();
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult RealProgram::command(const std::vector<std::string>& args) {
    auto launched = launch(args);
    return ended(*launched);
}

std::unique_ptr<ChildProcess> RealProgram::launch(const std::vector<std::string>& args) {
    ChildProcess::Options options;
    options.argv = {halvorinProgram()};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.env = environment();
    options.logPath = (m_dir / ("command-" + std::to_string(++m_commands) + ".log")).string();
    return std::make_unique<ChildProcess>(options);
}

::testing::AssertionResult RealProgram::ended(ChildProcess& launched) {
    std::string what = "halvorin (" + launched.logPath() + ")";
    return endedCleanly(what, launched.waitExit(kExitTimeout), launched.logPath());
}

::testing::AssertionResult RealProgram::stop() {
    if (!m_process) return ::testing::AssertionSuccess();
    const bool wasRunning = m_process->running();
    auto status = m_process->stop(SIGTERM, kExitTimeout);
    auto result = endedCleanly("halvorin", status, m_dir / "halvorin.log");
    if (!result) return result << (wasRunning ? " (on SIGTERM)" : " (it had ended before the test stopped it)");
    return result;
}

::testing::AssertionResult RealProgram::crash(int signal) {
    if (!running()) return ::testing::AssertionFailure() << "halvorin is not running";
    ::kill(m_process->pid(), signal);
    auto status = m_process->waitExit(kExitTimeout);
    m_process->stop(SIGKILL, 0ms); // reaps it
    m_process.reset();
    const fs::path log = m_dir / "halvorin.log";
    fs::rename(log, m_dir / ("crashed-" + std::to_string(++m_crashes) + ".log"));
    if (!status) return ::testing::AssertionFailure() << "halvorin did not die of " << ::strsignal(signal);
    if (!WIFSIGNALED(*status) || WTERMSIG(*status) != signal)
        return ::testing::AssertionFailure()
               << "halvorin ended with " << describeStatus(*status) << ", not " << ::strsignal(signal);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult RealProgram::endedCleanly(const std::string& what, std::optional<int> status,
                                                     const fs::path& log) {
    if (!status) return ::testing::AssertionFailure() << what << " did not end in time";
    // A sanitizer that found something ends the program with a status of
    // its own: its first line says why.
    const auto report = sanitizerReport(readFile(log));
    if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
        auto failure = ::testing::AssertionFailure() << what << " ended with " << describeStatus(*status);
        if (report) failure << ", reported through a sanitizer: " << *report;
        return failure;
    }
    if (report) return ::testing::AssertionFailure() << what << " reported through a sanitizer: " << *report;
    return ::testing::AssertionSuccess();
}

std::string RealProgram::diagnostics() const {
    std::string out;
    for (const auto& entry : fs::directory_iterator(m_dir)) {
        if (entry.path().extension() != ".log") continue;
        out += "--- " + entry.path().filename().string() + "\n" + readFile(entry.path()) + "\n";
    }
    return out;
}

bool RealProgram::waitForLog(const std::string& text, std::chrono::milliseconds timeout) {
    const fs::path path = m_dir / "halvorin.log";
    auto found = [&] { return readFile(path).find(text) != std::string::npos; };
    if (found()) return true;
    // Woken by a change in the program's folder (the log grows) and by the
    // program's end; never by a clock.
    const int changes = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (changes < 0) return false;
    ::inotify_add_watch(changes, m_dir.c_str(), IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE);
    const int pidfd = m_process ? static_cast<int>(::syscall(SYS_pidfd_open, m_process->pid(), 0)) : -1;
    auto drain = [changes] {
        char buf[4096];
        while (::read(changes, buf, sizeof buf) > 0) {}
    };
    bool result = false;
    if (QCoreApplication::instance()) {
        // The test's own event loop keeps running while it waits: the
        // program may talk to a service the test provides before it is ready.
        QEventLoop loop;
        auto check = [&] {
            drain();
            if (found() || !running()) loop.quit();
        };
        QSocketNotifier grown(changes, QSocketNotifier::Read);
        QObject::connect(&grown, &QSocketNotifier::activated, &loop, check);
        std::unique_ptr<QSocketNotifier> ended;
        if (pidfd >= 0) {
            ended = std::make_unique<QSocketNotifier>(pidfd, QSocketNotifier::Read);
            QObject::connect(ended.get(), &QSocketNotifier::activated, &loop, check);
        }
        QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
        if (running() && !found()) loop.exec();
        result = found();
    } else {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (found()) {
                result = true;
                break;
            }
            if (!running()) break;
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                              std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd pfds[2] = {{changes, POLLIN, 0}, {pidfd, POLLIN, 0}};
            if (::poll(pfds, pidfd >= 0 ? 2 : 1, static_cast<int>(left.count())) > 0) drain();
        }
    }
    if (pidfd >= 0) ::close(pidfd);
    ::close(changes);
    return result || found();
}

} // namespace halvorin::e2e
