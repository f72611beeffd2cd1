// The JSON settings file: round trips, atomic replacement, corrupt files kept
// aside, folders created privately, and where the XDG folders are.
#include "platform/JsonFileStorage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace halvorin::platform {
namespace {

namespace fs = std::filesystem;

// Runs the JSON storage, and the Defaults object on top of it, against real files, links, pipes
// and devices in a temporary folder, then inspects the disk with plain file calls. Values go in
// through save or Defaults::set and are read back through a second storage object or straight from
// the file, so that nothing held in memory can hide a failed write. Edits made behind the
// program's back are imitated by writing the file directly and then calling refresh or set. The
// last part checks the folders derived from environment variables, with the process environment
// restored afterwards.
class JsonFileStorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "halvorin-storage-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        file = dir / "settings.json";
    }
    void TearDown() override { fs::remove_all(dir); }

    // Returns an empty string for a file that cannot be opened, so a missing file looks the same
    // as an empty one. Binary mode keeps the bytes as they are for exact comparisons.
    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static void write(const fs::path& p, const std::string& text) {
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out << text;
    }
    // Lists the names directly inside the test folder. Directory iteration has no defined order,
    // so they are sorted to let tests compare whole lists and rely on positions.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir;
    fs::path file;
};

TEST_F(JsonFileStorageTest, SavedValuesLoadBackPrettyPrintedWithSortedKeys) {
    DefaultsValue values = {{"zeta", true},
                            {"alpha", 2.5},
                            {"customShortcuts", {{"leftHalf", {{"keyCode", 123}, {"modifiers", 6144}}}}},
                            {"appUsage", {{"org.example.Term", {3.0, 1700000000.0}}}},
                            {"name", "Ünïcödé ⌃⌥←"}};
    makeJsonFileStorage(file)->save(values);

    // A new storage object has to get the values from the disk, which the one that saved them need
    // not do.
    EXPECT_EQ(makeJsonFileStorage(file)->load(), values);
    std::string text = read(file);
    // The input lists "zeta" first, so its place after "alpha" in the text shows that the output
    // is sorted and not in insertion order.
    EXPECT_LT(text.find("\"alpha\""), text.find("\"zeta\""));
    EXPECT_LT(text.find("\"appUsage\""), text.find("\"customShortcuts\""));
    EXPECT_NE(text.find("\n  \"alpha\": 2.5"), std::string::npos) << text;
    EXPECT_EQ(text.back(), '\n');
}

TEST_F(JsonFileStorageTest, SaveReplacesTheFileAndLeavesNoTemporaryFiles) {
    auto storage = makeJsonFileStorage(file);
    storage->save({{"gap", 4}});
    storage->save({{"gap", 8}, {"animate", false}});
    storage->save({{"gap", 12}});

    // "animate" from the second save is gone: each save writes the complete set of values and
    // merges nothing from the file before it.
    EXPECT_EQ(makeJsonFileStorage(file)->load(), DefaultsValue({{"gap", 12}}));
    EXPECT_EQ(entries(), std::vector<std::string>{"settings.json"});
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask removes the file type bits that st_mode also carries, leaving 0600, which is read
    // and write for the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "settings are private to the user";
}

TEST_F(JsonFileStorageTest, MissingFileLoadsEmptyAndCreatesNothing) {
    EXPECT_EQ(makeJsonFileStorage(file)->load(), DefaultsValue::object());
    EXPECT_TRUE(entries().empty());
}

TEST_F(JsonFileStorageTest, MissingFoldersAreCreatedPrivately) {
    fs::path nested = dir / "config" / "halvorin" / "settings.json";
    makeJsonFileStorage(nested)->save({{"welcomed", true}});

    EXPECT_EQ(makeJsonFileStorage(nested)->load(), DefaultsValue({{"welcomed", true}}));
    // Both folders were missing and had to be made by the save, so the check covers the
    // intermediate folder as well as the last one.
    for (const fs::path& folder : {dir / "config", dir / "config" / "halvorin"}) {
        struct stat st {};
        ASSERT_EQ(::stat(folder.c_str(), &st), 0) << folder;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
    }
}

// Anything that is not a readable JSON object: the values start empty, the
// file stays untouched until the first save, which keeps it aside.
TEST_F(JsonFileStorageTest, UnusableFilesAreKeptAsideBeforeTheFirstSave) {
    struct Case {
        const char* name;
        std::string content;
    };
    // The binary case passes its length of 4 because the literal starts with a zero byte, at which
    // a plain conversion would stop. In the UTF-8 case \xc3 announces a second byte that \x28
    // cannot be. The oversized file is valid JSON: its padding alone fills kMaxSettingsFileSize,
    // and the 11 characters around it push it over.
    const std::vector<Case> cases = {
        {"syntax error", "{\"gap\": 4,"},
        {"empty file", ""},
        {"array", "[1, 2, 3]"},
        {"string", "\"gap\""},
        {"binary", std::string("\x00\xff\xfe{", 4)},
        {"invalid UTF-8 in a string", "{\"a\": \"\xc3\x28\"}"},
        {"nested too deeply", std::string(100000, '[') + std::string(100000, ']')},
        {"too large", "{\"pad\": \"" + std::string(kMaxSettingsFileSize, 'x') + "\"}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from a new folder keeps the file set aside by one case out of the next one's
        // count.
        fs::remove_all(dir);
        fs::create_directory(dir);
        write(file, c.content);

        auto storage = makeJsonFileStorage(file);
        EXPECT_EQ(storage->load(), DefaultsValue::object());
        EXPECT_EQ(read(file), c.content) << "loading must not touch the file";

        // The second save finds the program's own valid file and must not set that aside too. Two
        // names after two saves show that only the first save moved anything.
        storage->save({{"gap", 6}});
        storage->save({{"gap", 7}});
        auto names = entries();
        ASSERT_EQ(names.size(), 2u) << ::testing::PrintToString(names);
        // A name sorts before longer names that begin with it, so the settings file comes first
        // and the one set aside second.
        EXPECT_EQ(names[0], "settings.json");
        EXPECT_TRUE(names[1].starts_with("settings.json.corrupt-")) << names[1];
        EXPECT_EQ(read(dir / names[1]), c.content);
        EXPECT_EQ(makeJsonFileStorage(file)->load(), DefaultsValue({{"gap", 7}}));
    }
}

TEST_F(JsonFileStorageTest, AFolderInPlaceOfTheFileIsNeitherReadNorReplaced) {
    fs::create_directory(file);
    write(file / "inside", "kept");
    auto storage = makeJsonFileStorage(file);
    EXPECT_EQ(storage->load(), DefaultsValue::object());
    storage->save({{"gap", 1}});
    // The folder stays where it is, as it is; the settings live in memory.
    EXPECT_EQ(entries(), std::vector<std::string>{"settings.json"});
    EXPECT_TRUE(fs::is_directory(file));
    EXPECT_EQ(read(file / "inside"), "kept");
}

TEST_F(JsonFileStorageTest, DefaultsPersistThroughTheStorage) {
    {
        // The inner block destroys this object before the file is opened again, so the second one
        // depends on what reached the disk.
        Defaults defaults(makeJsonFileStorage(file));
        defaults.registerDefaults({{"gap", 0}, {"animate", true}});
        defaults.set("gap", 10);
        defaults.set("animate", false);
        // Removing drops the user's value, not the registered default: "animate" was set to false
        // and reads as true again after reopening.
        defaults.remove("animate");
    }
    Defaults reopened(makeJsonFileStorage(file));
    reopened.registerDefaults({{"gap", 0}, {"animate", true}});
    EXPECT_EQ(reopened.doubleForKey("gap"), 10);
    EXPECT_TRUE(reopened.boolForKey("animate"));
    // Registered defaults are not part of the user values, so just the changed "gap" is left here.
    EXPECT_EQ(reopened.userValues(), DefaultsValue({{"gap", 10}}));
}

TEST_F(JsonFileStorageTest, HandEditsAreTakenInAndNeverWrittenOver) {
    Defaults defaults(makeJsonFileStorage(file));
    std::vector<std::vector<std::string>> told;
    // Collects one list of keys per call, so the test can check how often the callback ran as well
    // as what it was told.
    defaults.onChangedOutside = [&](const std::vector<std::string>& keys) { told.push_back(keys); };
    defaults.set("gap", 4);
    defaults.set("appUsage", {{"org.example.mail", {3.0, 1.0}}});
    EXPECT_TRUE(defaults.refresh().empty()) << "our own writes are no outside change";

    // The user edits the file in an editor: a new value, a removed key and
    // a key the program does not know.
    write(file, R"({"gap": 8, "dragSnap": false, "note": "mine"})");
    // The program writes another key before it has noticed: the edit stays.
    defaults.set("animate", false);
    // The write has to take in the file's current content first and then add its own key. Writing
    // the values held in memory instead would bring back "gap" 4 and "appUsage" and lose "note".
    EXPECT_EQ(DefaultsValue::parse(read(file)),
              DefaultsValue({{"gap", 8}, {"dragSnap", false}, {"note", "mine"}, {"animate", false}}));
    EXPECT_EQ(defaults.doubleForKey("gap"), 8);
    // The whole edit is reported in one call, made while "animate" was being set.
    ASSERT_EQ(told.size(), 1u);
    std::sort(told[0].begin(), told[0].end());
    // "gap" went from 4 to 8, "dragSnap" and "note" are new and "appUsage" has gone. "animate" is
    // missing from the list because the program set it itself.
    EXPECT_EQ(told[0], (std::vector<std::string>{"appUsage", "dragSnap", "gap", "note"}));

    // An edit that is noticed (as the watch does) before any write.
    write(file, R"({"gap": 16, "dragSnap": false, "note": "mine", "animate": false})");
    // Only keys whose value differs are returned. The other three were written again with the same
    // values, so "gap" stands alone.
    EXPECT_EQ(defaults.refresh(), std::vector<std::string>{"gap"});
    EXPECT_EQ(defaults.doubleForKey("gap"), 16);
    EXPECT_TRUE(defaults.refresh().empty());

    // The file removed by hand: back to the defaults.
    fs::remove(file);
    // With the file gone, the four keys it held all count as changed: "gap", "dragSnap", "note"
    // and "animate".
    EXPECT_EQ(defaults.refresh().size(), 4u);
    EXPECT_EQ(defaults.userValues(), DefaultsValue::object());
}

TEST_F(JsonFileStorageTest, AnEditThatBreaksTheFileKeepsTheValuesAndIsKeptAside) {
    Defaults defaults(makeJsonFileStorage(file));
    defaults.set("gap", 4);
    write(file, R"({"gap": 8,)");
    ::testing::internal::CaptureStderr();
    // An unreadable edit reports no changed keys, which differs from a removed file, where the
    // values are dropped. The second call meets the same broken text and must not repeat the
    // message.
    EXPECT_TRUE(defaults.refresh().empty());
    EXPECT_TRUE(defaults.refresh().empty());
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("cannot read"), std::string::npos) << said;
    // The first and the last match are at the same place only if the text occurs once.
    EXPECT_EQ(said.find("cannot read"), said.rfind("cannot read")) << "said once: " << said;
    EXPECT_EQ(defaults.doubleForKey("gap"), 4) << "the values in use stay";

    defaults.set("animate", false);
    auto names = entries();
    // The two entries are the new settings file and the broken edit, which was moved aside when
    // "animate" was saved.
    ASSERT_EQ(names.size(), 2u) << ::testing::PrintToString(names);
    EXPECT_EQ(read(dir / names[1]), R"({"gap": 8,)") << "the broken edit is kept, not written over";
}

// The file is broken when it is loaded but valid again by the time of the write. The save has to
// judge the file as it is now, not by the earlier failure, or it would move the repaired file
// aside and lose "gap" 8.
TEST_F(JsonFileStorageTest, AUsersFixOfABrokenFileIsTakenInNotMovedAside) {
    write(file, R"({"gap": 8,)");
    Defaults defaults(makeJsonFileStorage(file));
    EXPECT_EQ(defaults.userValues(), DefaultsValue::object());
    write(file, R"({"gap": 8})");
    defaults.set("animate", false);
    EXPECT_EQ(entries(), std::vector<std::string>{"settings.json"});
    EXPECT_EQ(DefaultsValue::parse(read(file)), DefaultsValue({{"gap", 8}, {"animate", false}}));
}

TEST_F(JsonFileStorageTest, ANamedPipeAtThePathIsNeitherWaitedOnNorRead) {
    struct Case {
        const char* name;
        fs::path pipe; // where the pipe is; settings.json links to it when elsewhere
    };
    const std::vector<Case> cases = {
        {"the pipe itself", file},
        {"a link to a pipe", dir / "pipe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::create_directory(dir);
        ASSERT_EQ(::mkfifo(c.pipe.c_str(), 0600), 0);
        if (c.pipe != file) fs::create_symlink(c.pipe, file);
        // A blocking open would wait here for a writer that never comes.
        ::testing::internal::CaptureStderr();
        // The constructor already loads the file, so the message about the pipe has to appear
        // before capturing ends on the next line.
        Defaults defaults(makeJsonFileStorage(file));
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("a named pipe, not a regular file"), std::string::npos) << said;
        EXPECT_EQ(defaults.userValues(), DefaultsValue::object());

        // Saves leave the pipe and the link exactly as they are.
        defaults.set("gap", 2);
        EXPECT_TRUE(fs::is_fifo(c.pipe));
        // The path must be a link exactly in the case that made one; a save that replaced the link
        // with a regular file would fail here.
        EXPECT_EQ(fs::is_symlink(file), c.pipe != file);
        EXPECT_EQ(defaults.doubleForKey("gap"), 2) << "the value lives on in memory";
        std::vector<std::string> expected{"settings.json"};
        // "pipe" sorts before "settings.json", so it goes in front to match the sorted list from
        // entries().
        if (c.pipe != file) expected.insert(expected.begin(), "pipe");
        EXPECT_EQ(entries(), expected);
    }
}

// A link to a device, or anything that is not a regular file of the user's
// own: never renamed, replaced or written; read as unreadable, and the
// settings live in memory.
TEST_F(JsonFileStorageTest, AnythingButARegularFileOfOursIsLeftExactlyAsItIs) {
    // Creating device nodes and giving files to another user need root. Without it those cases
    // return false from make and are skipped, while the pipe and the folder still run.
    const bool rootUser = ::geteuid() == 0;
    struct Case {
        const char* name;
        std::function<bool(const fs::path&)> make; // makes the thing settings.json links to; false: cannot here
        const char* said;
        // What the program should start with. Another user's valid file is still read, giving
        // "gap" 3, even though it is never written; the other cases start with no values.
        DefaultsValue loaded;
    };
    const std::vector<Case> cases = {
        // A node of a device number no driver has: never a real device.
        {"a character device",
         [&](const fs::path& p) { return rootUser && ::mknod(p.c_str(), S_IFCHR | 0666, makedev(241, 77)) == 0; },
         "a device, not a regular file", DefaultsValue::object()},
        {"a block device",
         [&](const fs::path& p) { return rootUser && ::mknod(p.c_str(), S_IFBLK | 0600, makedev(241, 78)) == 0; },
         "a device, not a regular file", DefaultsValue::object()},
        {"a named pipe", [](const fs::path& p) { return ::mkfifo(p.c_str(), 0600) == 0; },
         "a named pipe, not a regular file", DefaultsValue::object()},
        {"a folder", [](const fs::path& p) { return fs::create_directory(p); }, "a folder, not a regular file",
         DefaultsValue::object()},
        {"another user's settings",
         [&](const fs::path& p) {
             write(p, R"({"gap": 3})");
             return rootUser && ::chown(p.c_str(), 65534, 65534) == 0;
         },
         "a file of uid 65534, not yours", DefaultsValue({{"gap", 3}})},
        {"another user's broken file",
         [&](const fs::path& p) {
             write(p, "{broken");
             return rootUser && ::chown(p.c_str(), 65534, 65534) == 0;
         },
         "a file of uid 65534, not yours", DefaultsValue::object()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::create_directory(dir);
        const fs::path target = dir / "target";
        if (!c.make(target)) continue; // devices and other users need root
        fs::create_symlink(target, file);
        struct stat before {};
        // Taken before the storage sees the path, as the reference for the checks at the end.
        // lstat looks at the node itself and would not follow a link put in its place.
        ASSERT_EQ(::lstat(target.c_str(), &before), 0);

        ::testing::internal::CaptureStderr();
        Defaults defaults(makeJsonFileStorage(file));
        EXPECT_EQ(defaults.userValues(), c.loaded);
        defaults.set("animate", false);
        // Overrides the 3 that one case loads from the file, so the 5 read at the end can only
        // come from memory.
        defaults.set("gap", 5);
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_NE(said.find("left exactly as it is"), std::string::npos) << said;
        EXPECT_NE(said.find("live in memory"), std::string::npos) << said;

        // Besides showing that the link and its target are still there, the exact list rules out
        // leftover temporary files and copies set aside.
        EXPECT_EQ(entries(), (std::vector<std::string>{"settings.json", "target"}));
        EXPECT_EQ(fs::read_symlink(file), target);
        struct stat after {};
        ASSERT_EQ(::lstat(target.c_str(), &after), 0);
        // Writing a new file and renaming it over the old one would give the name another inode,
        // even if content and mode stayed equal.
        EXPECT_EQ(after.st_ino, before.st_ino) << "the same node, never replaced";
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_rdev, before.st_rdev);
        EXPECT_EQ(after.st_size, before.st_size) << "never written";
        EXPECT_EQ(defaults.doubleForKey("gap"), 5) << "the settings in use live on in memory";
    }
}

// A link whose target's folder does not exist: only our own folder is made.
TEST_F(JsonFileStorageTest, ADanglingLinkMakesNoFolderOfItsTarget) {
    const fs::path own = dir / "config" / "halvorin";
    const fs::path settings = own / "settings.json";
    const fs::path target = dir / "home" / "nobody" / ".config" / "settings.json";
    // Makes the folder that holds the link but none of the target's, so the "home" folder checked
    // below could only come from the storage.
    fs::create_directories(own);
    fs::create_symlink(target, settings);

    ::testing::internal::CaptureStderr();
    Defaults defaults(makeJsonFileStorage(settings));
    defaults.set("gap", 2);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(fs::exists(dir / "home")) << "a folder of the link's target was made";
    EXPECT_TRUE(fs::is_symlink(settings));
    EXPECT_NE(said.find("no folder"), std::string::npos) << said;
    EXPECT_EQ(defaults.doubleForKey("gap"), 2);

    // Once the target's folder exists, the link is written through as ever.
    fs::create_directories(target.parent_path());
    // The same Defaults object is used on purpose: the earlier failure must not stop it from
    // writing once the folder is there.
    defaults.set("gap", 3);
    EXPECT_EQ(makeJsonFileStorage(settings)->load(), DefaultsValue({{"gap", 3}}));
}

TEST_F(JsonFileStorageTest, ALinkedFileIsWrittenThroughItsTarget) {
    fs::create_directories(dir / "dotfiles" / "halvorin");
    const fs::path target = dir / "dotfiles" / "halvorin" / "settings.json";
    struct Case {
        const char* name;
        fs::path link; // what settings.json points at
        bool targetExists;
    };
    // The relative link is resolved from the folder the link lies in, not from the working
    // directory. The last target does not exist yet, but its folder does, which sets it apart from
    // a link into a missing folder: here the save has to create the file.
    const std::vector<Case> cases = {
        {"absolute link", target, true},
        {"relative link", fs::path("dotfiles") / "halvorin" / "settings.json", true},
        {"link to a link", dir / "middle.json", true},
        {"link to a file yet to be made", target, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // fs::remove deletes a link and not what it points to, and it accepts a name that is not
        // there, as in the first round. The target therefore needs a removal of its own.
        fs::remove(file);
        fs::remove(dir / "middle.json");
        fs::remove(target);
        if (c.targetExists) write(target, R"({"gap": 4})");
        fs::create_symlink(c.link, file);
        // Builds the chain settings.json to middle.json to the target. The first link was made
        // while middle.json was still missing, which is fine because a link's target need not
        // exist.
        if (c.link == dir / "middle.json") fs::create_symlink(target, dir / "middle.json");

        Defaults defaults(makeJsonFileStorage(file));
        // No defaults are registered here, so a key without a value reads as 0.
        EXPECT_EQ(defaults.doubleForKey("gap"), c.targetExists ? 4 : 0);
        defaults.set("animate", false);
        EXPECT_TRUE(fs::is_symlink(file)) << "the link stays a link";
        // Reads the stored path without resolving it, so a relative link must stay relative and a
        // chain must still name middle.json.
        EXPECT_EQ(fs::read_symlink(file), c.link);
        DefaultsValue expected = {{"animate", false}};
        if (c.targetExists) expected["gap"] = 4;
        EXPECT_EQ(DefaultsValue::parse(read(target)), expected);
        // A hand edit of the target is seen through the link.
        write(target, R"({"gap": 9})");
        // "gap" is changed or new, and "animate" is gone from the edited file. The order counts in
        // this comparison: the key present in the file comes before the removed one, although the
        // alphabet would put "animate" first.
        EXPECT_EQ(defaults.refresh(), (std::vector<std::string>{"gap", "animate"}));
    }
}

// Saves the named environment variables when constructed and puts them back when destroyed, also
// when a test returns early. The environment belongs to the whole process, so changes left in
// place would reach later tests.
class EnvironmentGuard {
public:
    explicit EnvironmentGuard(std::vector<std::string> names) : m_names(std::move(names)) {
        for (const auto& n : m_names) {
            const char* v = std::getenv(n.c_str());
            // The value is copied because a later setenv may invalidate the pointer from getenv.
            // An empty optional records that the variable was not set, so the destructor removes
            // it instead of setting it to nothing.
            m_saved.push_back(v ? std::optional<std::string>(v) : std::nullopt);
        }
    }
    ~EnvironmentGuard() {
        for (std::size_t i = 0; i < m_names.size(); ++i) {
            if (m_saved[i]) ::setenv(m_names[i].c_str(), m_saved[i]->c_str(), 1);
            else ::unsetenv(m_names[i].c_str());
        }
    }

private:
    std::vector<std::string> m_names;
    // Runs parallel to m_names: entry i holds the old value of name i, so both must keep the same
    // length and order.
    std::vector<std::optional<std::string>> m_saved;
};

// A null value means that the variable must not exist, a state setenv cannot produce.
void setOrUnset(const char* name, const char* value) {
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
}

TEST(XdgFolders, FollowTheVariablesAndFallBackToHome) {
    // Has to be created before the loop changes anything, since it records the values present at
    // this moment. It names all three variables that the loop sets.
    EnvironmentGuard guard({"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"});
    struct Case {
        const char* home;
        const char* config;
        const char* data;
        const char* expectedConfig;
        const char* expectedData;
    };
    const Case cases[] = {
        {"/home/ann", "/cfg", "/dat", "/cfg/halvorin", "/dat/halvorin"},
        {"/home/ann", nullptr, nullptr, "/home/ann/.config/halvorin", "/home/ann/.local/share/halvorin"},
        {"/home/ann", "", "", "/home/ann/.config/halvorin", "/home/ann/.local/share/halvorin"},
        // Relative values are invalid under the XDG rules and ignored.
        {"/home/ann", "relative/cfg", "relative/dat", "/home/ann/.config/halvorin", "/home/ann/.local/share/halvorin"},
    };
    for (const auto& c : cases) {
        // A null pointer cannot be turned into a string, so an unset variable gets a readable
        // label instead.
        SCOPED_TRACE(std::string("XDG_CONFIG_HOME=") + (c.config ? c.config : "(unset)"));
        setOrUnset("HOME", c.home);
        setOrUnset("XDG_CONFIG_HOME", c.config);
        setOrUnset("XDG_DATA_HOME", c.data);
        EXPECT_EQ(configDir(), fs::path(c.expectedConfig));
        EXPECT_EQ(dataDir(), fs::path(c.expectedData));
    }
}

} // namespace
} // namespace halvorin::platform
