// Running the benchmark again as the measured program on a desktop it
// started: Qt's xcb platform needs the X server before the QApplication
// exists, so a process that starts the server measures in a second run of
// itself (with DISPLAY and the desktop's environment inherited).
#pragma once

#include "e2e/support/TestDesktop.h"
#include "engine/Prefs.h"
#include "engine/SharedInstance.h"
#include "engine/WindowList.h"
#include "platform/Platform.h"
#include "platform/x11/X11Platform.h"
#include "support/QtTestApp.h"

#include <QApplication>

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <memory>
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
    while (waitpid(pid, &status, 0) < 0) {}
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s: the measuring run failed (status %d)\n%s", name.c_str(), status,
                     desktop.diagnostics().c_str());
        return 1;
    }
    return 0;
}

// The measured run's program: a QApplication on the xcb platform of the
// display in DISPLAY, the X11 platform installed on it, the setting defaults
// registered with animation off, and the engine's shared state fresh; all
// of it undone when dropped.
class MeasuredProgram {
public:
    MeasuredProgram() {
        qputenv("QT_QPA_PLATFORM", "xcb");
        test::qtApp<QApplication>();
        QApplication::setQuitOnLastWindowClosed(false);
        m_x11 = std::make_unique<x11::X11Platform>();
        platform::install(m_x11.get());
        resetSharedInstances();
        WindowList::reset();
        Prefs::registerDefaults();
        platform::defaults().set(Prefs::key::kAnimate, false);
    }
    ~MeasuredProgram() {
        resetSharedInstances();
        WindowList::reset();
        platform::install(nullptr);
    }
    MeasuredProgram(const MeasuredProgram&) = delete;
    MeasuredProgram& operator=(const MeasuredProgram&) = delete;

private:
    std::unique_ptr<x11::X11Platform> m_x11;
};

} // namespace halvorin::bench
