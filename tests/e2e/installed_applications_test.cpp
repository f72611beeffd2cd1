// The installed applications through GIO, on private XDG folders of desktop
// files: what a launcher shows (hidden entries, a user's entry over the
// system's), lookups, and launching (field codes, no shell, the pid).
#include "platform/x11/X11InstalledApplications.h"
#include "support/DesktopEntries.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace halvorin::x11 {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

using test::PostedQueue;

// The private folders, made before GIO first reads the environment.
test::ApplicationFolders& folders() {
    // Built once, on the first call, which SetUpTestSuite makes before a test creates an
    // X11InstalledApplications; later calls return the same folders.
    static test::ApplicationFolders f = test::ApplicationFolders::make("halvorin-apps");
    return f;
}

void entry(const fs::path& dir, const std::string& id, const std::string& body) {
    test::writeDesktopEntry(dir, id, body);
}

std::string readAll(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    // A file that can't be opened gives an empty string, so a missing record shows up as a
    // mismatch in the caller's comparison.
    text << in.rdbuf();
    return text.str();
}

// Waits up to 10 s for a started process to end. GLib starts it detached
// (not our child), so it is watched through a pidfd; true when it ended.
bool waitForExit(std::int32_t pid) {
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    // ESRCH means no process has this pid any more, which counts as ended; another error gives
    // false.
    if (fd < 0) return errno == ESRCH; // already gone
    pollfd ended{fd, POLLIN, 0};
    // A pidfd turns readable when its process exits. poll returns 0 on the timeout and -1 on an
    // error, so only 1 means ended.
    const int n = ::poll(&ended, 1, 10000);
    ::close(fd);
    return n == 1;
}

// The tests share one set of entries, written once for the suite. They only read or launch them,
// so their order does not matter.
class InstalledApplicationsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const auto& f = folders();
        // The same id goes into both folders under different names, so the name that comes back
        // tells which file won.
        entry(f.system, "org.example.viewer", "Name=Viewer (system)\nExec=true\n");
        entry(f.user, "org.example.viewer", "Name=Viewer\nExec=true\nIcon=viewer-icon\n");
        entry(f.system, "org.example.plain", "Name=Plain\nExec=true\nIcon=/opt/plain/icon.png\n");
        // NoDisplay only keeps an entry out of menus, so find must still return it; Hidden on the
        // next entry counts as deleted.
        entry(f.system, "org.example.nodisplay", "Name=Helper\nExec=true\nNoDisplay=true\n");
        entry(f.system, "org.example.hidden", "Name=Gone\nExec=true\nHidden=true\n");
        entry(f.system, "org.example.masked", "Name=Masked\nExec=true\n");
        entry(f.user, "org.example.masked", "Name=Masked\nExec=true\nHidden=true\n");
        // Writes its arguments, one a line, to the file named by the first.
        const fs::path recorder = f.root / "record-args";
        // The temporary stream closes at the end of this statement. The script must be closed
        // before it is started, because Linux refuses to execute a file still open for writing.
        std::ofstream(recorder)
            << "#!/bin/sh\nout=$1\nshift\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$out\"\n";
        fs::permissions(recorder, fs::perms::owner_all);
        // The quoted $(touch ...) stays one argument, while the unquoted backquote text splits at
        // its space into two. A shell would instead create the semicolon, subst and backquote
        // files.
        entry(f.user, "org.example.shellish",
              "Name=Shellish\nExec=" + recorder.string() + " " + (f.root / "args").string() + " a;touch " +
                  (f.root / "semicolon").string() + " \"$(touch " + (f.root / "subst").string() + ")\" `touch " +
                  (f.root / "backquote").string() + "` %U %% \"two words\"\n");
    }
    static void TearDownTestSuite() { fs::remove_all(folders().root); }
};

TEST_F(InstalledApplicationsTest, ListsWhatALauncherShowsWithTheUsersEntryFirst) {
    PostedQueue queue;
    std::vector<platform::InstalledApplication> listed;
    {
        // The inner scope destroys apps before the checks; the result lives on in listed, declared
        // outside it.
        X11InstalledApplications apps(queue);
        apps.list([&](std::vector<platform::InstalledApplication> list) { listed = std::move(list); });
        ASSERT_TRUE(queue.runOne()) << "the list is handed back on the main queue";
    }
    std::vector<std::string> ids;
    for (const auto& app : listed) ids.push_back(app.id);
    // ElementsAre compares in order, and the test expects no particular order from the list.
    std::sort(ids.begin(), ids.end());
    EXPECT_THAT(ids, ElementsAre("org.example.plain", "org.example.shellish", "org.example.viewer"))
        << "no NoDisplay, no Hidden, and a user's hidden entry hides the system's";
    auto viewer = std::find_if(listed.begin(), listed.end(),
                               [](const auto& a) { return a.id == "org.example.viewer"; });
    ASSERT_NE(viewer, listed.end());
    EXPECT_EQ(viewer->name, "Viewer") << "the user's own entry";
    EXPECT_EQ(viewer->icon, "viewer-icon");
    EXPECT_EQ(viewer->location, (folders().user / "applications" / "org.example.viewer.desktop").string());
}

TEST_F(InstalledApplicationsTest, FindsByIdIncludingEntriesALauncherHides) {
    PostedQueue queue;
    X11InstalledApplications apps(queue);
    struct Case {
        std::string id;
        // nullopt means the id must not be found; an empty icon means it is found but names none.
        std::optional<std::string> name, icon;
    };
    const Case cases[] = {
        {"org.example.plain", "Plain", "/opt/plain/icon.png"},
        {"org.example.nodisplay", "Helper", ""},
        {"org.example.missing", std::nullopt, std::nullopt},
        {"../system/applications/org.example.plain", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        auto found = apps.find(c.id);
        // Turning a miss into nullopt lets one comparison cover both outcomes without
        // dereferencing an empty result.
        EXPECT_EQ(found ? std::optional(found->name) : std::nullopt, c.name) << c.id;
        EXPECT_EQ(found ? std::optional(found->icon) : std::nullopt, c.icon) << c.id;
    }
    EXPECT_FALSE(apps.launch("org.example.missing").launched);
    EXPECT_FALSE(apps.launch("../applications/org.example.plain").launched);
}

TEST_F(InstalledApplicationsTest, LaunchStartsTheCommandWithoutAShell) {
    PostedQueue queue;
    X11InstalledApplications apps(queue);
    const auto result = apps.launch("org.example.shellish");
    ASSERT_TRUE(result.launched) << result.error;
    ASSERT_TRUE(result.pid) << "a process started directly has a pid";
    // The script must have ended before its output is read, or args could be missing or half
    // written, and the absence checks below would prove nothing.
    ASSERT_TRUE(waitForExit(*result.pid));
    const fs::path& root = folders().root;
    // The script shifts its first argument, the output path, away, so the record starts at
    // a;touch.
    EXPECT_EQ(readAll(root / "args"), "a;touch\n" + (root / "semicolon").string() + "\n$(touch " +
                                          (root / "subst").string() + ")\n`touch\n" + (root / "backquote").string() +
                                          "`\n%\ntwo words\n")
        << "shell syntax stays plain arguments; %U with no files is dropped, %% is %";
    for (const char* made : {"semicolon", "subst", "backquote"}) EXPECT_FALSE(fs::exists(root / made)) << made;
}

} // namespace
} // namespace halvorin::x11
