// The simulated session's running applications and frontmost application.
#include "platform/sim/SimWorkspace.h"

#include "platform/sim/SimDesktop.h"

namespace halvorin::sim {

// Both queries read the desktop at the time of the call and return copies of its application
// records.
std::vector<platform::RunningApplication> SimWorkspace::runningApplications() {
    std::vector<platform::RunningApplication> out;
    for (const Application* app : m_desktop.applications()) out.push_back(app->info);
    return out;
}

std::optional<platform::RunningApplication> SimWorkspace::frontmostApplication() {
    if (!m_frontmost) return std::nullopt;
    // The stored pid outlives its application, so it is looked up again at each call.
    if (const Application* app = m_desktop.application(*m_frontmost)) return app->info;
    return std::nullopt;
}

} // namespace halvorin::sim
