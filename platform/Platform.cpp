// The installed platform.
#include "platform/Platform.h"

#include "platform/CrashHandler.h"
#include "platform/JsonFileStorage.h"
#include "platform/PrivateFolder.h"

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

void announceSettingsChangedOutside(Platform& platform) {
    platform.defaults().onChangedOutside = [&platform](const std::vector<std::string>& keys) {
        std::string joined;
        for (const auto& key : keys) joined += (joined.empty() ? "" : "\n") + key;
        // Later, from the main queue: the change may be found in the middle
        // of a write that some observer would otherwise interrupt.
        platform.mainQueue().post([&platform, joined] {
            platform.defaultCenter().post(notification::kSettingsChangedOutside, {{"keys", joined}});
        });
    };
}

bool isInstalled() { return g_platform != nullptr; }

void Platform::promptForTrust(const DesktopNotification& notification) {
    m_trustPrompt.request(desktopNotifications(), mainQueue().now(), notification);
}

std::filesystem::path Platform::crashReportsFolder() {
    // A folder refused when the handler was installed holds no reports of ours.
    std::filesystem::path folder = crashReportsDir();
    if (checkPrivateFolder({folder, 2, false, "the crash reports folder"})) return {};
    return folder;
}
std::filesystem::path Platform::dataFolder() { return dataDir(); }

void NoInstalledApplications::list(ListDone done) {
    current().mainQueue().post([done = std::move(done)] { done({}); });
}

} // namespace halvorin::platform
