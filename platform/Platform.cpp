// The installed platform.
#include "platform/Platform.h"

#include "platform/CrashHandler.h"

#include <cstdio>
#include <cstdlib>

namespace halvorin::platform {

namespace {
Platform* g_platform = nullptr;
}

Platform& current() {
    if (!g_platform) {
        std::fputs("halvorin: no platform installed\n", stderr);
        std::abort();
    }
    return *g_platform;
}

void install(Platform* platform) { g_platform = platform; }

bool isInstalled() { return g_platform != nullptr; }

std::filesystem::path Platform::crashReportsFolder() { return crashReportsDir(); }

} // namespace halvorin::platform
