// The fatal-signal handler writes a complete report from a crashing process
// and the process still dies of its signal.
#include "platform/CrashHandler.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Crashes forked children on purpose and checks what they leave behind, so the fatal signal never
// hits the test process itself. Each test gets its own temporary folder. The child installs the
// handler on the "crashes" folder inside it and then dies, and the parent has to wait for that
// death before it reads the wait status and the report files.
class CrashHandlerTest : public testing::TestWithParam<int> {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/halvorin-crash-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_root = pattern;
    }
    void TearDown() override { fs::remove_all(m_root); }

    // Crashes a child with `signal` after installing the handler; returns
    // its wait status.
    int crashChild(int signal) {
        pid_t pid = ::fork();
        if (pid == 0) {
            // The child leaves through _exit so that it runs none of the exit handlers or buffered
            // output copied from the parent. Code 90 means the handler was not installed, 91 that
            // the signal did not kill the child.
            if (!halvorin::platform::installCrashHandler(m_root / "crashes", "halvorin", "1.2.3 (45)")) ::_exit(90);
            if (signal == SIGABRT) std::abort();
            ::raise(signal);
            ::_exit(91);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return status;
    }

    fs::path m_root;
};

TEST_P(CrashHandlerTest, WritesOneCompleteReportAndDiesOfTheSameSignal) {
    int signal = GetParam();
    int status = crashChild(signal);
    // WTERMSIG only means something after a death by signal, so the test stops here otherwise. The
    // message prints the raw status: on Linux an exit code of 90 shows as 90 * 256 = 23040.
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << status;
    EXPECT_EQ(WTERMSIG(status), signal);

    std::vector<fs::path> reports;
    for (const auto& entry : fs::directory_iterator(m_root / "crashes")) reports.push_back(entry.path());
    ASSERT_EQ(reports.size(), 1u);
    auto name = reports[0].filename().string();
    EXPECT_TRUE(name.starts_with("halvorin-")) << name;
    EXPECT_TRUE(name.ends_with(".crash")) << name;
    // The mask drops the set-id and sticky bits, so this compares the plain permission bits with
    // 0700.
    EXPECT_EQ(fs::status(m_root / "crashes").permissions() & fs::perms::all, fs::perms::owner_all);

    std::ifstream in(reports[0]);
    std::stringstream text;
    text << in.rdbuf();
    auto report = text.str();
    EXPECT_NE(report.find("Program: halvorin\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Version: 1.2.3 (45)\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Date: 2"), std::string::npos) << report;
    EXPECT_NE(report.find(" UTC\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Signal: " + std::to_string(signal) + " ("), std::string::npos) << report;
    auto backtrace = report.find("\nBacktrace:\n");
    ASSERT_NE(backtrace, std::string::npos) << report;
    // The heading with its two newlines is 12 characters long, so at least 9 more must follow it.
    EXPECT_GT(report.size(), backtrace + 20) << "no frames: " << report;
}

// The sanitizers keep SIGSEGV for themselves; SIGABRT is ours in every build.
#if defined(__SANITIZE_ADDRESS__)
INSTANTIATE_TEST_SUITE_P(Signals, CrashHandlerTest, testing::Values(SIGABRT, SIGFPE));
#else
INSTANTIATE_TEST_SUITE_P(Signals, CrashHandlerTest, testing::Values(SIGABRT, SIGSEGV, SIGBUS, SIGFPE));
#endif

// A fault the kernel raised names the faulting address; the same signal sent
// by a process (kill -ILL, raise) has none to name.
TEST_F(CrashHandlerTest, OnlyAFaultTheKernelRaisedHasAnAddress) {
    struct Case {
        const char* how;
        bool kernel;
    };
    for (const Case& c : {Case{"an illegal instruction", true}, Case{"SIGILL sent by kill", false}}) {
        // The reports found below are joined into one text, so one left by the previous case would
        // falsify the address check.
        fs::remove_all(m_root / "crashes");
        pid_t pid = ::fork();
        if (pid == 0) {
            if (!halvorin::platform::installCrashHandler(m_root / "crashes", "halvorin", "1")) ::_exit(90);
            // On x86 this executes an invalid instruction, for which the kernel itself raises
            // SIGILL.
            if (c.kernel) __builtin_trap();
            ::kill(::getpid(), SIGILL);
            ::_exit(91);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << c.how << ": exit status " << status;
        EXPECT_EQ(WTERMSIG(status), SIGILL) << c.how;
        std::stringstream text;
        for (const auto& entry : fs::directory_iterator(m_root / "crashes"))
            text << std::ifstream(entry.path()).rdbuf();
        const std::string report = text.str();
        EXPECT_NE(report.find("Signal: " + std::to_string(SIGILL) + " (SIGILL)\n"), std::string::npos) << report;
        // Comparing with c.kernel checks both directions: the address must be there for the trap
        // and must be absent for the sent signal.
        EXPECT_EQ(report.find("Address: 0x") != std::string::npos, c.kernel) << c.how << "\n" << report;
    }
}

TEST(CrashHandler, RefusesAFolderItCannotOpen) {
    // No folder can be created under /proc, not even by root, so the result does not depend on who
    // runs the test.
    EXPECT_FALSE(halvorin::platform::installCrashHandler("/proc/self/nonexistent/crashes", "halvorin", "1"));
}

} // namespace
