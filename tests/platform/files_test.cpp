// Folder listings and bounded reads of report files: what can and cannot be read.
#include "platform/Files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <map>

namespace fs = std::filesystem;
using namespace halvorin::platform;

namespace {

// Exercises readRegularFile and listFolder on real entries in a temporary folder that is made for
// each test and removed after it. The tests first put files, a pipe, a link or folders there, then
// compare what the two functions return with what was put in.
class FilesTest : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/halvorin-files-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { fs::remove_all(m_dir); }
    void write(const std::string& name, const std::string& text) { std::ofstream(m_dir / name) << text; }

    fs::path m_dir;
};

TEST_F(FilesTest, ReadsAtMostTheLimitAndSaysWhenItCut) {
    write("exact", "12345");
    write("longer", "123456");
    struct Case {
        const char* name;
        std::size_t limit;
        std::string text;
        bool cut;
    };
    // The limit itself is still allowed: 5 bytes at limit 5 are whole, 6 bytes at limit 5 are cut
    // to "12345". Telling these two apart takes knowledge of the file beyond the limit. A limit of
    // 0 on a file with content also counts as cut.
    for (const auto& c : {Case{"exact", 5, "12345", false}, Case{"exact", 100, "12345", false},
                          Case{"longer", 5, "12345", true}, Case{"longer", 0, "", true}}) {
        auto read = readRegularFile(m_dir / c.name, c.limit);
        ASSERT_TRUE(read) << c.name;
        EXPECT_EQ(read->text, c.text) << c.name << " " << c.limit;
        EXPECT_EQ(read->cut, c.cut) << c.name << " " << c.limit;
    }
}

// Opening a pipe for reading normally waits for a writer, and there is none here, so a blocking
// open would hang the test. The link is refused although it points to a readable regular file.
TEST_F(FilesTest, RefusesWhatIsNotARegularFileWithoutBlocking) {
    write("real", "x");
    ASSERT_EQ(::mkfifo((m_dir / "fifo").c_str(), 0600), 0);
    fs::create_symlink(m_dir / "real", m_dir / "link");
    fs::create_directory(m_dir / "folder");
    for (const char* name : {"fifo", "link", "folder", "missing"})
        EXPECT_FALSE(readRegularFile(m_dir / name, 100)) << name;
}

TEST_F(FilesTest, ListsOneLevelWithHiddenEntriesAndTheirDates) {
    write("a.crash", "");
    write(".hidden", "");
    fs::create_directories(m_dir / "sub" / "deeper");
    // Set an hour back so that the comparison of the two dates below does not hinge on the clock's
    // resolution.
    fs::last_write_time(m_dir / "a.crash", fs::file_time_type::clock::now() - std::chrono::hours(1));
    auto entries = listFolder(m_dir);
    std::map<std::string, std::optional<double>> byName;
    for (const auto& e : entries) byName[e.name] = e.modified;
    // The three are a.crash, .hidden and sub; "deeper" lies one level further down and must not
    // show up.
    EXPECT_EQ(byName.size(), 3u);
    EXPECT_TRUE(byName.count(".hidden"));
    EXPECT_TRUE(byName.count("sub"));
    ASSERT_TRUE(byName["a.crash"]);
    EXPECT_LT(*byName["a.crash"], *byName[".hidden"]);
    EXPECT_TRUE(listFolder(m_dir / "missing").empty());
}

} // namespace
