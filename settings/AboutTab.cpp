// The About tab's texts and buttons.
#include "settings/AboutTab.h"

#include "engine/Updater.h"
#include "platform/Version.h"
#include "settings/PanelWindows.h"

namespace halvorin::AboutTab {

// Builds the version text and hands the tab's two buttons on to the updater and the panel windows,
// keeping no state of its own.
std::string versionLine(const std::string& version, const std::string& build) {
    // An empty build with version "1.2" reads "Version 1.2 (?)".
    const auto shown = [](const std::string& value) { return value.empty() ? std::string("?") : value; };
    return "Version " + shown(version) + " (" + shown(build) + ")";
}

std::string versionLine() { return versionLine(info::kVersion, info::kBuildNumber); }

bool offersUpdateCheck() { return Updater::shared().controller() != nullptr; }

void checkForUpdates() {
    if (auto* controller = Updater::shared().controller()) controller->checkForUpdates();
}

void showWelcomeTour() { PanelWindows::shared().showWelcome(); }

} // namespace halvorin::AboutTab
