// The file an abrupt end removes, kept where a signal handler can read it.
#include "platform/AbruptEnd.h"

#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>

namespace halvorin::platform {

namespace {

// Written only while no abrupt end can read it (g_armed false); read only
// once g_armed is true.
char g_file[PATH_MAX];
std::atomic<bool> g_armed{false};

} // namespace

void removeAtAbruptEnd(const std::filesystem::path& file) {
    g_armed.store(false);
    const std::string& text = file.native();
    if (text.empty() || text.size() >= sizeof g_file) return;
    std::memcpy(g_file, text.c_str(), text.size() + 1);
    g_armed.store(true);
}

void keepAtAbruptEnd() { g_armed.store(false); }

void removeAbruptEndFiles() {
    if (g_armed.exchange(false)) ::unlink(g_file);
}

} // namespace halvorin::platform
