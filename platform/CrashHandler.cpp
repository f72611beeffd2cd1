// The fatal-signal handler. Everything the handler touches is prepared
// before a crash: the folder's descriptor, the header text, the alternate
// stack and the unwinder (backtrace loads libgcc lazily, which would
// allocate inside the handler). In the handler only async-signal-safe calls
// are made: clock_gettime, getpid, openat, write, close, raise.
#include "platform/CrashHandler.h"

#include "platform/AbruptEnd.h"
#include "platform/JsonFileStorage.h"
#include "platform/PrivateFolder.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

namespace halvorin::platform {

namespace {

constexpr std::array kFatalSignals = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr std::size_t kHeaderLimit = 512;
constexpr std::size_t kProgramLimit = 64;
constexpr int kFrames = 64;

int g_folder = -1;
char g_header[kHeaderLimit];
std::size_t g_headerLength = 0;
char g_program[kProgramLimit];

// A fixed-capacity text built without allocation, for use inside the handler.
struct Line {
    char text[256];
    std::size_t length = 0;

    void add(const char* s) {
        while (*s && length < sizeof text) text[length++] = *s++;
    }
    void addNumber(std::uint64_t value, int minDigits = 1, int base = 10) {
        char digits[32];
        int n = 0;
        do {
            digits[n++] = "0123456789abcdef"[value % base];
            value /= base;
        } while (value && n < 32);
        while (n < minDigits && n < 32) digits[n++] = '0';
        while (n > 0 && length < sizeof text) text[length++] = digits[--n];
    }
    void terminate() { text[length < sizeof text ? length : sizeof text - 1] = '\0'; }
};

// Days since 1970-01-01 to a civil date (proleptic Gregorian), without the
// C library's time functions, which may take locks.
void civilFromDays(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day) {
    days += 719468;
    std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    year = static_cast<std::int64_t>(yearOfEra) + era * 400;
    unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    unsigned mp = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    if (month <= 2) ++year;
}

// "2026-12-17-061501" (sep "-") or "2026-12-17 06:15:01 UTC" (readable).
void addDate(Line& line, std::int64_t seconds, bool readable) {
    std::int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    std::int64_t secondOfDay = seconds - days * 86400;
    std::int64_t year;
    unsigned month, day;
    civilFromDays(days, year, month, day);
    line.addNumber(static_cast<std::uint64_t>(year < 0 ? 0 : year), 4);
    line.add("-");
    line.addNumber(month, 2);
    line.add("-");
    line.addNumber(day, 2);
    line.add(readable ? " " : "-");
    line.addNumber(static_cast<std::uint64_t>(secondOfDay / 3600), 2);
    if (readable) line.add(":");
    line.addNumber(static_cast<std::uint64_t>(secondOfDay / 60 % 60), 2);
    if (readable) line.add(":");
    line.addNumber(static_cast<std::uint64_t>(secondOfDay % 60), 2);
    if (readable) line.add(" UTC");
}

const char* signalName(int signal) {
    switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
    }
}

void writeAll(int fd, const char* data, std::size_t length) {
    while (length > 0) {
        ssize_t n = ::write(fd, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        length -= static_cast<std::size_t>(n);
    }
}

void writeReport(int signal, siginfo_t* info) {
    int savedErrno = errno;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    auto pid = static_cast<std::uint64_t>(::getpid());

    Line name;
    name.add(g_program);
    name.add("-");
    addDate(name, now.tv_sec, false);
    name.add("-");
    name.addNumber(pid);
    name.add(".crash");
    name.terminate();
    int fd = ::openat(g_folder, name.text, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        errno = savedErrno;
        return;
    }
    writeAll(fd, g_header, g_headerLength);

    Line facts;
    facts.add("Date: ");
    addDate(facts, now.tv_sec, true);
    facts.add("\nProcess: ");
    facts.addNumber(pid);
    facts.add("\nSignal: ");
    facts.addNumber(static_cast<std::uint64_t>(signal));
    facts.add(" (");
    facts.add(signalName(signal));
    facts.add(")\n");
    // Only a fault the kernel raised has an address; a signal another
    // process sent (kill, si_code <= 0) carries the sender's id there.
    if (info && info->si_code > 0) {
        facts.add("Address: 0x");
        facts.addNumber(reinterpret_cast<std::uintptr_t>(info->si_addr), 1, 16);
        facts.add("\n");
    }
    facts.add("\nBacktrace:\n");
    writeAll(fd, facts.text, facts.length);

    void* frames[kFrames];
    int count = ::backtrace(frames, kFrames);
    ::backtrace_symbols_fd(frames, count, fd);
    ::close(fd);
    errno = savedErrno;
}

void onFatalSignal(int signal, siginfo_t* info, void*) {
    // A second fault while writing must not loop: the handler was reset to
    // the default action when it was entered (SA_RESETHAND).
    writeReport(signal, info);
    removeAbruptEndFiles();
    // The default action is back; the signal is blocked while we run, so it
    // takes effect as the handler returns and the process dies of it.
    ::raise(signal);
}

} // namespace

std::filesystem::path crashReportsDir() { return stateDir() / "crashes"; }

bool installCrashHandler(const std::filesystem::path& folder, std::string_view program, std::string_view version) {
    // The folder and the one holding it are ours (".../halvorin/crashes"):
    // a link planted there in a shared state folder is never followed.
    if (auto problem = makePrivateFolder({folder, 2, false, "the crash reports folder"})) {
        std::fprintf(stderr, "halvorin: %s\n", problem->c_str());
        return false;
    }
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    if (g_folder >= 0) ::close(g_folder);
    g_folder = fd;

    std::string shownProgram(program.substr(0, kProgramLimit - 1));
    std::memcpy(g_program, shownProgram.c_str(), shownProgram.size() + 1);
    std::string header = "Program: " + shownProgram + "\nVersion: " + std::string(version) + "\n";
    if (header.size() > kHeaderLimit) header.resize(kHeaderLimit);
    // Written with its length, never read as a C string.
    std::copy(header.begin(), header.end(), g_header);
    g_headerLength = header.size();

    // Loads the unwinder now rather than inside the handler.
    void* warmUp[1];
    ::backtrace(warmUp, 1);

    // A stack overflow leaves no stack to run the handler on.
    static std::array<char, std::size_t{64} * 1024> alternateStack;
    stack_t stack{};
    stack.ss_sp = alternateStack.data();
    stack.ss_size = alternateStack.size();
    ::sigaltstack(&stack, nullptr);

    struct sigaction action {};
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal : kFatalSignals) ::sigaction(signal, &action, nullptr);
    return true;
}

} // namespace halvorin::platform
