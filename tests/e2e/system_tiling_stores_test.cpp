// Which window managers have an edge tiling we read and turn off, where the
// user finds it again, and a store that cannot be reached.
#include "platform/x11/SystemTilingStores.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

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

TEST(SystemTilingStores, GSettingsSwitchIsReadAndTurnedOff) {
    // A schema of our own in a private folder, values in memory: nothing
    // of the machine's settings is read or written.
    char pattern[] = "/tmp/halvorin-schemas.XXXXXX";
    ASSERT_TRUE(::mkdtemp(pattern));
    const std::filesystem::path dir = pattern;
    std::ofstream(dir / "org.example.tiling.gschema.xml") << R"(<schemalist>
  <schema id="org.example.tiling" path="/org/example/tiling/">
    <key name="edge-tiling" type="b"><default>true</default></key>
    <key name="named" type="s"><default>'on'</default></key>
  </schema>
</schemalist>
)";
    gchar* argv[] = {const_cast<gchar*>("glib-compile-schemas"), const_cast<gchar*>(pattern), nullptr};
    gint status = -1;
    ASSERT_TRUE(g_spawn_sync(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, nullptr, &status,
                             nullptr));
    ASSERT_EQ(status, 0);
    ::setenv("GSETTINGS_SCHEMA_DIR", pattern, 1);
    ::setenv("GSETTINGS_BACKEND", "memory", 1);

    auto store = gsettingsTilingStore("org.example.tiling", "edge-tiling");
    ASSERT_TRUE(store->reachable());
    EXPECT_EQ(store->read(), true);
    store->writeOff();
    EXPECT_EQ(store->read(), false);
    // A key of another type is no switch we could turn off.
    EXPECT_FALSE(gsettingsTilingStore("org.example.tiling", "named")->reachable());
    EXPECT_FALSE(gsettingsTilingStore("org.example.tiling", "missing")->reachable());
    std::filesystem::remove_all(dir);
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
