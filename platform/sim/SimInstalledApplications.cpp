// The simulated installed applications.
#include "platform/sim/SimInstalledApplications.h"

namespace halvorin::sim {

void SimInstalledApplications::list(ListDone done) {
    ++listings;
    // The staged list is copied now, so changes made to it before the queue runs do not reach this
    // caller.
    m_queue.post([done = std::move(done), apps = staged] { done(apps); });
}

std::optional<platform::InstalledApplication> SimInstalledApplications::find(const std::string& id) {
    for (const auto& app : staged)
        if (app.id == id) return app;
    return std::nullopt;
}

platform::LaunchResult SimInstalledApplications::launch(const std::string& id) {
    // Recorded before the lookup, so failed launches are listed too. The launcher only ever sees
    // ids that are staged.
    launches.push_back(id);
    if (!find(id)) return {false, std::nullopt, "not installed"};
    if (launcher) return launcher(id);
    return {true, std::nullopt, {}};
}

} // namespace halvorin::sim
