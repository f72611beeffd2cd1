// The index of installed applications.
#include "picker/AppIndex.h"

#include "engine/SharedInstance.h"
#include "platform/Platform.h"
#include "platform/Version.h"

#include <set>

namespace halvorin {

// Keeps a list of launchable applications that is replaced whole. refreshIfNeeded asks the
// platform for a listing, and its callback filters the result through fromInstalled, stamps the
// time and clears `building`, which admits the next request.
AppIndex& AppIndex::shared() { return SharedInstance<AppIndex>::get(); }

void AppIndex::refreshIfNeeded() {
    if (building) return;
    auto& queue = platform::mainQueue();
    // Age counts from the end of the last listing; at exactly 600 seconds the list still stands.
    if (builtAt && queue.now() - *builtAt <= kMaxAge) return;
    building = true;
    platform::installedApplications().list(
        [weak = m_self.handle()](const std::vector<platform::InstalledApplication>& list) {
            AppIndex* self = weak.lock();
            if (!self) return;
            self->apps = fromInstalled(list);
            self->builtAt = platform::mainQueue().now();
            self->building = false;
        });
}

std::vector<AppIndex::App> AppIndex::fromInstalled(const std::vector<platform::InstalledApplication>& installed) {
    std::vector<App> out;
    std::set<std::string> taken;
    for (const auto& app : installed) {
        if (app.id.empty() || app.id == info::kIdentifier) continue;
        // insert reports false for an id already taken, so the first entry wins.
        if (!taken.insert(app.id).second) continue;
        out.push_back({app.location, app.id, app.name.empty() ? app.id : app.name, app.icon});
    }
    return out;
}

} // namespace halvorin
