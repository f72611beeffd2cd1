// Running the benchmark again as the measured program on a desktop it
// started: Qt's xcb platform needs the X server before the QApplication
// exists, so a process that starts the server measures in a second run of
// itself (with DISPLAY and the desktop's environment inherited).
#pragma once

#include "e2e/support/TestDesktop.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace halvorin::bench {

// Runs /proc/self/exe with `args` and waits for it; 0 when it succeeded,
// otherwise prints what the desktop knows and returns 1.
inline int runSelf(const std::string& name, std::vector<std::string> args, const e2e::TestDesktop& desktop) {
    std::string self = "/proc/self/exe";
    args.insert(args.begin(), name);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        std::perror("posix_spawn");
        return 1;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s: the measuring run failed (status %d)\n%s", name.c_str(), status,
                     desktop.diagnostics().c_str());
        return 1;
    }
    return 0;
}

} // namespace halvorin::bench
