// An exit() during the run ends the process at once.
#include "platform/qt/DisplayLoss.h"

#include "platform/AbruptEnd.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace halvorin::qt {

namespace {

std::atomic<bool> g_running{false};

// Exit handlers run newest first: this one, registered once the program has
// started, runs before the destructors of everything made until then.
// Only unlink(2), write(2) and _exit(2): the exit may come from any thread.
void endAtOnceIfRunning() {
    if (!g_running.load()) return;
    platform::removeAbruptEndFiles();
    static constexpr char kMessage[] = "halvorin: lost the display: ending now\n";
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    ::_exit(1);
}

} // namespace

void endAtOnceOnLostDisplay() {
    static const bool registered = std::atexit(endAtOnceIfRunning) == 0;
    g_running.store(registered);
}

void endsInOrder() { g_running.store(false); }

} // namespace halvorin::qt
