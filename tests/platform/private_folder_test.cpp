// The program's own folders: made private, tightened when ours, and refused
// (with nothing made inside or beyond) when a link, a file or another user's
// folder stands where one of ours belongs.
#include "platform/CrashHandler.h"
#include "platform/PrivateFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace halvorin::platform {
namespace {

namespace fs = std::filesystem;

class PrivateFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "halvorin-folder-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        // A shared state folder, as a world-writable one in /tmp would be.
        shared = root / "state";
        ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
        ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
        elsewhere = root / "elsewhere";
        ASSERT_EQ(::mkdir(elsewhere.c_str(), 0755), 0);
    }
    void TearDown() override { fs::remove_all(root); }

    static unsigned modeOf(const fs::path& path) {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : 0u;
    }

    fs::path root, shared, elsewhere;
};

TEST_F(PrivateFolderTest, MissingFoldersAreMadePrivateAndOursAreClosedToOthers) {
    const fs::path crashes = root / "home" / ".local" / "state" / "halvorin" / "crashes";
    EXPECT_EQ(makePrivateFolder({crashes, 2}), std::nullopt);
    for (fs::path folder = crashes; folder != root; folder = folder.parent_path())
        EXPECT_EQ(modeOf(folder), 0700u) << folder;

    // Ours but opened up (as an older version made it): closed again.
    ASSERT_EQ(::chmod(crashes.parent_path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(crashes.c_str(), 0775), 0);
    EXPECT_EQ(makePrivateFolder({crashes, 2}), std::nullopt);
    EXPECT_EQ(modeOf(crashes.parent_path()), 0700u);
    EXPECT_EQ(modeOf(crashes), 0700u);
    // The shared folder above our own is used as it is.
    EXPECT_EQ(makePrivateFolder({shared / "halvorin", 1}), std::nullopt);
    EXPECT_EQ(modeOf(shared), 01777u);

    // The socket folder keeps others out by its mode alone: refused, not changed.
    ASSERT_EQ(::chmod(crashes.c_str(), 0755), 0);
    auto refused = makePrivateFolder({crashes, 1, true, "the socket folder"});
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->find("other users may use it (mode 0755)"), std::string::npos) << *refused;
    EXPECT_EQ(modeOf(crashes), 0755u);
}

TEST_F(PrivateFolderTest, WhatIsNotAFolderOfOursIsRefusedAndNothingIsMadeBeyondIt) {
    const bool root_user = ::geteuid() == 0;
    struct Case {
        const char* name;
        fs::path planted; // where the intruder put something
        std::function<void(const fs::path&)> plant;
        const char* said;
    };
    const std::vector<Case> cases = {
        {"a link at the program's folder", shared / "halvorin",
         [&](const fs::path& p) { fs::create_directory_symlink(elsewhere, p); }, "is not a folder"},
        {"a link at the crash reports folder", shared / "halvorin" / "crashes",
         [&](const fs::path& p) {
             fs::create_directory(p.parent_path());
             fs::create_directory_symlink(elsewhere, p);
         },
         "is not a folder"},
        {"a file at the crash reports folder", shared / "halvorin" / "crashes",
         [&](const fs::path& p) {
             fs::create_directory(p.parent_path());
             ::close(::open(p.c_str(), O_CREAT | O_WRONLY, 0600));
         },
         "is not a folder"},
        {"another user's folder", shared / "halvorin",
         [&](const fs::path& p) {
             fs::create_directory(p);
             if (root_user) [[maybe_unused]]
                 int rc = ::chown(p.c_str(), 65534, 65534);
         },
         "belongs to uid 65534"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.said) == "belongs to uid 65534" && !root_user) continue; // giving a folder away needs root
        fs::remove_all(shared / "halvorin");
        c.plant(c.planted);
        const fs::path crashes = shared / "halvorin" / "crashes";

        for (const auto& problem : {makePrivateFolder({crashes, 2, false, "the crash reports folder"}),
                                    checkPrivateFolder({crashes, 2, false, "the crash reports folder"})}) {
            ASSERT_TRUE(problem);
            EXPECT_NE(problem->find("refusing the crash reports folder"), std::string::npos) << *problem;
            EXPECT_NE(problem->find(c.said), std::string::npos) << *problem;
        }
        // The crash handler refuses it too, and nothing reached the target.
        EXPECT_FALSE(installCrashHandler(crashes, "halvorin", "1"));
        EXPECT_TRUE(fs::is_empty(elsewhere));
        EXPECT_EQ(modeOf(elsewhere), 0755u) << "the target's mode is not ours to change";
    }
}

} // namespace
} // namespace halvorin::platform
