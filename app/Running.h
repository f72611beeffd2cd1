// Running the program on the X server: the backend, the views, the delegate,
// the event loop, and the orderly end.
#pragma once

#include "app/SingleInstance.h"

#include <optional>
#include <string>

namespace halvorin::program {

// Runs until the event loop quits (the tray's Quit, SIGINT or SIGTERM), then
// tears everything down while the Qt application still exists: components
// stopped, shared instances destroyed, hot-key grabs given back, the X
// connection closed and the instance socket removed. `launchUrl` runs once
// started. The exit status. A display lost during the run ends the process
// at once with status 1, tearing nothing down.
int runOnX11(SingleInstance& instance, const std::optional<std::string>& launchUrl);

} // namespace halvorin::program
