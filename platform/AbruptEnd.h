// Files that the process removes even when it ends abruptly (a crash, a lost
// display), from a signal handler or an exit handler that may run on any
// thread.
#pragma once

#include <filesystem>

namespace halvorin::platform {

// From now on, an abrupt end removes `file` (one file; a later call names
// another). A path too long to keep is not kept.
void removeAtAbruptEnd(const std::filesystem::path& file);
// Cancels removeAtAbruptEnd(): the orderly end removes the file itself.
void keepAtAbruptEnd();
// Removes the file named, if any. Async-signal-safe: only unlink(2).
void removeAbruptEndFiles();

} // namespace halvorin::platform
