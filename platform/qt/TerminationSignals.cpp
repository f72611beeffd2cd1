// Termination signals as a quit of the event loop, through a socket pair.
#include "platform/qt/TerminationSignals.h"

#include "platform/UniqueFd.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace halvorin::qt {

namespace {

// The write end is only ever written by the handler; both ends live until
// the process ends, as the handler may run at any moment.
platform::UniqueFd g_readEnd;
int g_writeEnd = -1;

// Only getpid() and a write, which are async-signal-safe; errno is kept for
// the code the signal interrupted.
void onTerminationSignal(int signal, siginfo_t* info, void*) {
    // A SIGTERM the process raised itself is GDBus ending it because the
    // bus of a connection went away: GIO's shared connection to the session
    // bus is made that way, and libraries take it (the desktop settings'
    // backend does at start). No code of ours ends the program so: it
    // outlives its bus, and what needs the bus says so until one is back.
    if (signal == SIGTERM && info && info->si_pid == ::getpid() &&
        (info->si_code == SI_TKILL || info->si_code == SI_USER))
        return;
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_writeEnd, &byte, 1);
    errno = saved;
}

} // namespace

bool quitOnTerminationSignals() {
    auto* app = QCoreApplication::instance();
    if (!app || g_readEnd) return false;
    int ends[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends) != 0) return false;
    g_readEnd.reset(ends[0]);
    g_writeEnd = ends[1];

    auto* notifier = new QSocketNotifier(g_readEnd.get(), QSocketNotifier::Read, app);
    QObject::connect(notifier, &QSocketNotifier::activated, app, [] {
        char buf[16];
        while (::read(g_readEnd.get(), buf, sizeof buf) > 0) {}
        QCoreApplication::quit();
    });
    struct sigaction sa {};
    sa.sa_sigaction = onTerminationSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART | SA_SIGINFO;
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
    // A hang-up (the terminal or session that started the program went
    // away) ends it in the same order, unless it was started to ignore
    // hang-ups (nohup).
    struct sigaction previous {};
    if (::sigaction(SIGHUP, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN)
        ::sigaction(SIGHUP, &sa, nullptr);
    return true;
}

} // namespace halvorin::qt
