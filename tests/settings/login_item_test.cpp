// The XDG autostart entry on a private folder: written whole with its Exec
// quoted, removed, and hidden against a system entry of the same name.
#include "platform/Files.h"
#include "platform/LoginItem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace halvorin::platform {
namespace {

namespace fs = std::filesystem;

// Checks the autostart entry from its text up to its effect. An executable path is first quoted as
// an Exec argument and then escaped as a desktop file value. `standardPlaces` derives the user and
// system folders from the environment, while the fixture below supplies its own Places under a
// temporary root. XdgAutostart then combines both levels: a user entry takes precedence over a
// system entry of the same file name, so turning off means removing the user file or, against a
// system entry, writing a hidden one.
TEST(ExecQuoting, ArgumentsAreQuotedByTheDesktopEntryRules) {
    struct Case {
        std::string argument, quoted;
    };
    // Spaces, quotes, dollar signs, backticks, backslashes, apostrophes and semicolons call for
    // surrounding quotes. Inside them a double quote, dollar sign, backtick or backslash also gets
    // a backslash. A percent sign is doubled with or without quotes, because a single one starts a
    // field code in Exec: `50% off` becomes `"50%% off"`. An empty argument becomes a pair of
    // quotes, so it still counts as an argument.
    const Case cases[] = {
        {"/usr/bin/halvorin", "/usr/bin/halvorin"},
        {"/opt/My Apps/halvorin", "\"/opt/My Apps/halvorin\""},
        {"/opt/a\"b", "\"/opt/a\\\"b\""},
        {"/opt/$HOME/`x`", "\"/opt/\\$HOME/\\`x\\`\""},
        {"/opt/back\\slash", "\"/opt/back\\\\slash\""},
        {"/opt/100%", "/opt/100%%"},
        {"/opt/50% off", "\"/opt/50%% off\""},
        {"/opt/it's;rm", "\"/opt/it's;rm\""},
        {"", "\"\""},
    };
    for (const auto& c : cases) EXPECT_EQ(quoteExecArgument(c.argument), c.quoted) << c.argument;
    // The string escapes come on top: a quoted backslash is four in the file.
    EXPECT_EQ(escapeDesktopValue(quoteExecArgument("/a\\b c")), "\"/a\\\\\\\\b c\"");
    // The line break becomes the two characters backslash and n. A raw one would end the value and
    // start a new line in the file.
    EXPECT_EQ(escapeDesktopValue("/a\nb"), "/a\\nb") << "the value stays on its line";
}

TEST(XdgAutostartPlaces, AreTheFoldersSessionsReadAtLogin) {
    struct Case {
        const char *home, *configHome, *configDirs;
        std::string user;
        std::vector<fs::path> system;
    };
    // An empty variable acts like an unset one and gives the default folder. In the last case the
    // relative entry is dropped but `/etc/abs` remains, so the system default is not brought in.
    const Case cases[] = {
        {"/home/ann", "/cfg", "/etc/one:/etc/two", "/cfg/autostart", {"/etc/one/autostart", "/etc/two/autostart"}},
        {"/home/ann", nullptr, nullptr, "/home/ann/.config/autostart", {"/etc/xdg/autostart"}},
        {"/home/ann", "", "", "/home/ann/.config/autostart", {"/etc/xdg/autostart"}},
        // Relative values are invalid under the XDG rules and ignored.
        {"/home/ann", "relative", "relative:/etc/abs", "/home/ann/.config/autostart", {"/etc/abs/autostart"}},
    };
    // Copies the value, since the pointer from `getenv` may not survive a later `setenv`. An unset
    // variable stays distinct from an empty one, so each can be put back as it was.
    const auto saved = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    // A null value removes the variable, while an empty string sets it to empty. The cases need
    // both states.
    const auto setOrUnset = [](const char* name, const char* value) {
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    };
    const char* names[] = {"HOME", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"};
    std::vector<std::optional<std::string>> before;
    for (const char* name : names) before.push_back(saved(name));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("XDG_CONFIG_HOME=") + (c.configHome ? c.configHome : "(unset)"));
        setOrUnset("HOME", c.home);
        setOrUnset("XDG_CONFIG_HOME", c.configHome);
        setOrUnset("XDG_CONFIG_DIRS", c.configDirs);
        const auto places = XdgAutostart::standardPlaces();
        EXPECT_EQ(places.userFolder, fs::path(c.user));
        EXPECT_EQ(places.systemFolders, c.system);
        EXPECT_TRUE(places.executable.is_absolute()) << places.executable;
    }
    // Puts the process environment back for the tests that follow. The checks in the loop are the
    // kind that continue after a failure, so a failed case still reaches this line.
    for (std::size_t i = 0; i < std::size(names); ++i) setOrUnset(names[i], before[i] ? before[i]->c_str() : nullptr);
}

class XdgAutostartTest : public ::testing::Test {
protected:
    // Only paths are set up here and no folder is made, so turning the item on has to create the
    // missing user folder itself. The executable's path holds a space, so its Exec line must come
    // out quoted.
    void SetUp() override {
        root = fs::temp_directory_path() / ("halvorin-autostart-" + std::to_string(std::random_device{}()));
        places.userFolder = root / "config" / "autostart";
        places.systemFolders = {root / "xdg1" / "autostart", root / "xdg2" / "autostart"};
        places.executable = "/opt/My Apps/halvorin";
    }
    // The form with an error code does not throw for a file system failure, which would otherwise
    // hide the test's own result.
    void TearDown() override {
        std::error_code error;
        fs::remove_all(root, error);
    }
    fs::path userFile() const { return places.userFolder / XdgAutostart::kFileName; }
    static std::string read(const fs::path& file) {
        auto text = readRegularFile(file, 65536);
        return text ? text->text : std::string("<none>");
    }
    // The extra text follows the Exec line, so it belongs to the main group unless it opens a
    // group of its own.
    void writeSystemEntry(const fs::path& folder, const std::string& extra = "") const {
        fs::create_directories(folder);
        std::ofstream(folder / XdgAutostart::kFileName)
            << "[Desktop Entry]\nType=Application\nName=Halvorin\nExec=halvorin\n"
            << extra;
    }

    fs::path root;
    XdgAutostart::Places places;
};

TEST_F(XdgAutostartTest, OnWritesTheEntryOffRemovesIt) {
    XdgAutostart item(places);
    EXPECT_FALSE(item.enabled());
    item.setEnabled(true);
    EXPECT_TRUE(item.enabled());
    EXPECT_EQ(read(userFile()), "[Desktop Entry]\nType=Application\nName=Halvorin\nExec=\"/opt/My Apps/halvorin\"\n"
                                "Icon=org.halvorin.Halvorin\nX-GNOME-Autostart-enabled=true\n");
    std::vector<std::string> left;
    // Lists the whole folder rather than looking for one known name, so a leftover under any name
    // would fail the check.
    for (const auto& entry : fs::directory_iterator(places.userFolder)) left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{std::string(XdgAutostart::kFileName)}) << "no temporary file left";

    item.setEnabled(false);
    EXPECT_FALSE(item.enabled());
    EXPECT_FALSE(fs::exists(userFile()));
    item.setEnabled(false);
    EXPECT_FALSE(item.enabled()) << "off twice is fine";
}

TEST_F(XdgAutostartTest, ASystemEntryIsHiddenByAUserEntryAndShownAgainByTurningOn) {
    // Placed in the second system folder, so the lookup has to go past the first one, which does
    // not exist.
    writeSystemEntry(places.systemFolders[1]);
    XdgAutostart item(places);
    EXPECT_TRUE(item.enabled()) << "the system entry starts the program";
    // Removing the user file would not be enough here, as the system entry would still start the
    // program. A user entry with `Hidden=true` overrides it instead.
    item.setEnabled(false);
    EXPECT_FALSE(item.enabled());
    EXPECT_NE(read(userFile()).find("Hidden=true\n"), std::string::npos);
    EXPECT_TRUE(fs::exists(places.systemFolders[1] / XdgAutostart::kFileName)) << "the system entry is not touched";
    item.setEnabled(true);
    EXPECT_TRUE(item.enabled());
    EXPECT_EQ(read(userFile()).find("Hidden"), std::string::npos);
}

TEST_F(XdgAutostartTest, EntriesThatAreHiddenOrDisabledDoNotCount) {
    struct Case {
        std::string extra;
        bool starts;
    };
    // A key counts only in the main group, with or without spaces around the equals sign. The same
    // key under an action group or behind a comment sign changes nothing.
    const Case cases[] = {
        {"", true},
        {"Hidden=true\n", false},
        {"Hidden = true\n", false},
        {"X-GNOME-Autostart-enabled=false\n", false},
        {"[Desktop Action x]\nHidden=true\n", true}, // another group
        {"# Hidden=true\n", true},
    };
    for (const auto& c : cases) {
        // Clears the previous case's entry, so each result rests on one system file and no user
        // file.
        fs::remove_all(root);
        writeSystemEntry(places.systemFolders[0], c.extra);
        EXPECT_EQ(XdgAutostart(places).enabled(), c.starts) << c.extra;
    }
}

TEST_F(XdgAutostartTest, WithoutAnExecutableNothingIsWritten) {
    // Cleared before the item is made from `places`. With no path to put in Exec, turning on
    // leaves both the state and the folder as they were.
    places.executable.clear();
    XdgAutostart item(places);
    item.setEnabled(true);
    EXPECT_FALSE(item.enabled());
    EXPECT_FALSE(fs::exists(userFile()));
}

} // namespace
} // namespace halvorin::platform
