// What the settings window and the welcome tour say when a permission's
// button finds it missing: this desktop has no settings pane to send the
// user to, so the window says what is lacking.
#pragma once

#include <string>

namespace halvorin::PermissionTexts {

// Why windows cannot be moved: no window manager, or one without the EWMH
// parts the program needs.
std::string missingWindowManager();
// Why there are no live previews.
std::string missingCapture();

} // namespace halvorin::PermissionTexts
