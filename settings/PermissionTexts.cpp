// The explanations of a missing permission.
#include "settings/PermissionTexts.h"

#include "platform/Platform.h"

namespace halvorin::PermissionTexts {

// Composes the texts for a failed check: the first names the running window manager, asked for at
// each call, and the second is fixed.
std::string missingWindowManager() {
    const std::string manager = platform::workspace().windowManagerName();
    // An empty name is taken to mean that no manager runs; otherwise the sentence blames the named
    // one.
    const std::string why = manager.empty() ? std::string("No window manager is running.")
                                            : "The running window manager, " + manager + ", does not offer all of it.";
    return "Halvorin moves other applications' windows through the window manager: it needs one that follows the "
           "EWMH rules (_NET_CLIENT_LIST_STACKING and _NET_ACTIVE_WINDOW). " +
           why;
}

std::string missingCapture() {
    return "Live previews need the X server's Composite extension, which this display does not offer. The picker "
           "shows application icons instead.";
}

} // namespace halvorin::PermissionTexts
