// Our own crash reports: a fatal-signal handler that writes one report per
// crash into a folder, then lets the process die of the same signal.
#pragma once

#include <filesystem>
#include <string_view>

namespace halvorin::platform {

// $XDG_STATE_HOME/halvorin/crashes: where the handler writes and the crash
// reporter looks.
std::filesystem::path crashReportsDir();

// Installs the handler for SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT. The
// folder and the one holding it are the program's own: made private to the
// user (mode 0700) and refused when a link or another user's folder stands
// there. The folder is opened now, the report's
// header prepared now, so that the handler itself only formats numbers and
// calls write(2). A report is named "<program>-<UTC date>-<pid>.crash" and
// holds the program, version, date, signal, fault address and a backtrace.
// Returns false (and installs nothing) when the folder is refused or cannot
// be opened.
bool installCrashHandler(const std::filesystem::path& folder, std::string_view program, std::string_view version);

} // namespace halvorin::platform
