// What a process on the benchmark's desktop costs, read from /proc: its CPU
// time, its threads' context switches and its private memory; and the
// window manager or server found among the benchmark's own children.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

namespace halvorin::bench {

// User and system CPU time of `pid` in seconds; nullopt when it is gone.
inline std::optional<double> cpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    if (text.empty()) return std::nullopt;
    // utime and stime are the 12th and 13th fields after the command's
    // closing parenthesis (the command may hold spaces itself).
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 1; fields >> field; ++i) {
        if (i == 12) utime = std::atoll(field.c_str());
        if (i == 13) {
            stime = std::atoll(field.c_str());
            break;
        }
    }
    return double(utime + stime) / double(::sysconf(_SC_CLK_TCK));
}

// Calls `read` with the /proc folder of every thread of `pid`.
template <typename Read>
void forEachThread(pid_t pid, Read read) {
    const std::string base = "/proc/" + std::to_string(pid) + "/task/";
    DIR* tasks = ::opendir(base.c_str());
    if (!tasks) return;
    while (dirent* entry = ::readdir(tasks))
        if (entry->d_name[0] != '.') read(base + entry->d_name);
    ::closedir(tasks);
}

// The time every thread of `pid` has run, in seconds, to the nanosecond
// (the scheduler's own count, where cpuSeconds has clock ticks of 10 ms):
// for short stretches of little work.
inline double runSeconds(pid_t pid) {
    long long nanoseconds = 0;
    forEachThread(pid, [&](const std::string& task) {
        std::ifstream schedstat(task + "/schedstat");
        long long running = 0;
        if (schedstat >> running) nanoseconds += running;
    });
    return double(nanoseconds) / 1e9;
}

// The voluntary and involuntary context switches of every thread of `pid`.
inline long long contextSwitches(pid_t pid) {
    long long switches = 0;
    forEachThread(pid, [&](const std::string& task) {
        std::ifstream status(task + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                switches += std::atoll(line.substr(line.find(':') + 1).c_str());
        }
    });
    return switches;
}

// The anonymous resident memory of `pid` in bytes (RssAnon: its heap and
// private mappings, without files and shared memory, so that the shared
// segments of MIT-SHM reads do not count); nullopt when it is gone.
inline std::optional<long long> anonymousResidentBytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("RssAnon:", 0) == 0) return 1024 * std::atoll(line.substr(line.find(':') + 1).c_str());
    return std::nullopt;
}

// A child process of this one named `name` (the command as /proc shows
// it, as the desktop started the window manager); -1 when there is none.
inline pid_t childNamed(const std::string& name) {
    pid_t found = -1;
    DIR* proc = ::opendir("/proc");
    if (!proc) return found;
    while (dirent* entry = ::readdir(proc)) {
        const pid_t pid = std::atoi(entry->d_name);
        if (pid <= 0) continue;
        std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
        const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const auto open = text.find('('), close = text.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        std::istringstream rest(text.substr(close + 2));
        std::string state;
        pid_t parent = 0;
        rest >> state >> parent;
        if (parent == ::getpid() && text.substr(open + 1, close - open - 1) == name) found = pid;
    }
    ::closedir(proc);
    return found;
}

} // namespace halvorin::bench
