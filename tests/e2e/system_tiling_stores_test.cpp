// Which window managers have an edge tiling we read and turn off, where the
// user finds it again, and a store that cannot be reached.
#include "platform/x11/SystemTilingStores.h"

#include <gtest/gtest.h>

namespace halvorin::x11 {
namespace {

TEST(SystemTilingStores, KnownWindowManagersByTheirOwnNames) {
    struct Case {
        std::string wmName;
        bool known;
        std::string place;
    };
    for (const Case& c : std::vector<Case>{
             {"Xfwm4", true, "Window Manager Tweaks › Accessibility"},
             {"xfwm4", true, "Window Manager Tweaks › Accessibility"},
             {"GNOME Shell", true, "Settings › Multitasking"},
             {"Mutter", true, "Settings › Multitasking"},
             {"Metacity", true, ""},
             {"Marco", true, ""},
             {"KWin", true, "System Settings › Workspace Behavior › Screen Edges"},
             // No edge tiling of their own, or none we can turn off.
             {"Openbox", false, ""},
             {"Fluxbox", false, ""},
             {"i3", false, ""},
             {"", false, ""},
         }) {
        auto info = tilingStoreFor(c.wmName);
        ASSERT_EQ(info.has_value(), c.known) << c.wmName;
        if (info) {
            EXPECT_TRUE(info->store) << c.wmName;
            EXPECT_EQ(info->settingsPlace, c.place) << c.wmName;
        }
    }
}

TEST(SystemTilingStores, ASchemaThatIsNotInstalledIsNeitherReadNorWritten) {
    // GSettings aborts on a schema it does not know: the store must look first.
    auto store = gsettingsTilingStore("org.example.not-installed", "edge-tiling");
    EXPECT_FALSE(store->reachable());
    EXPECT_FALSE(store->read());
    store->writeOff();
}

} // namespace
} // namespace halvorin::x11
