// The simulated desktop's installed applications: a staged list, and
// launches that tests script.
#pragma once

#include "platform/InstalledApplications.h"
#include "platform/MainQueue.h"

#include <functional>
#include <string>
#include <vector>

namespace halvorin::sim {

class SimInstalledApplications final : public platform::InstalledApplications {
public:
    using Launcher = std::function<platform::LaunchResult(const std::string& id)>;

    explicit SimInstalledApplications(platform::MainQueue& queue) : m_queue(queue) {}

    // The staged list, handed back on the main queue at the next run of it.
    void list(ListDone done) override;
    std::optional<platform::InstalledApplication> find(const std::string& id) override;
    // Records the id; an installed one is started by the launcher (by default
    // it starts without a process of its own), any other fails.
    platform::LaunchResult launch(const std::string& id) override;

    // What a launcher lists, in order; an application staged twice is
    // listed twice, as a desktop may hand it over.
    std::vector<platform::InstalledApplication> staged;
    // What a launch of an installed application does.
    Launcher launcher;
    // The ids asked to launch, in order.
    std::vector<std::string> launches;
    // How many lists were asked for.
    int listings = 0;

private:
    platform::MainQueue& m_queue;
};

} // namespace halvorin::sim
