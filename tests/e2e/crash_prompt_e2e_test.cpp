// The crash-report offer in the real program: killed with SIGABRT, its own
// handler writes a report under the private state folder; started again, it
// offers the report; "Copy Report" puts it on the clipboard; the next launch
// offers nothing. A screenshot of the offer goes to renders/.
#include "e2e/support/DesktopFixture.h"
#include "e2e/support/Screenshot.h"

#include <csignal>

namespace halvorin::e2e {
namespace {

namespace fs = std::filesystem;

class CrashPromptOnX : public DesktopFixture, public ::testing::Test {
protected:
    void SetUp() override { start({WindowManagerKind::openbox, false}); }
    void TearDown() override { stop(HasFailure()); }

    std::vector<fs::path> reports() const {
        std::vector<fs::path> out;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(program->xdg().state() / "halvorin" / "crashes", error))
            if (entry.path().extension() == ".crash") out.push_back(entry.path());
        return out;
    }
    // The text on the desktop's clipboard, read by xclip.
    std::string clipboard() {
        ChildProcess::Options options;
        options.argv = {"xclip", "-o", "-selection", "clipboard"};
        options.env = program->environment();
        options.logPath = (program->folder() / "xclip.out").string();
        std::error_code error;
        fs::remove(options.logPath, error);
        ChildProcess xclip(options);
        // Runs Qt's loop meanwhile: the test's own platform is no owner, but
        // waiting this way costs nothing.
        test::waitUntil([&] { return !xclip.running(); }, 10000);
        return readFile(options.logPath);
    }
};

TEST_F(CrashPromptOnX, ACrashIsOfferedOnceAndCopyPutsTheReportOnTheClipboard) {
    // Welcomed already, so that the only window of ours is the offer.
    ASSERT_NO_FATAL_FAILURE(startProgram("{\"animate\": false, \"welcomed\": true}\n"));
    // The first launch notes when it looked for reports: only newer ones are offered.
    ASSERT_NE(readFile(program->xdg().config() / "halvorin" / "settings.json").find("lastCrashReportSeen"),
              std::string::npos);
    ASSERT_TRUE(program->crash(SIGABRT));
    const auto written = reports();
    ASSERT_EQ(written.size(), 1u) << program->diagnostics();
    const std::string report = readFile(written.front());
    EXPECT_NE(report.find("SIGABRT"), std::string::npos) << report;

    // Started again: the offer follows 2 s after the launch.
    ASSERT_TRUE(program->start());
    const auto pid = static_cast<std::uint32_t>(program->pid());
    std::optional<xcb_window_t> dialog;
    ASSERT_TRUE(probe().waitFor([&] { return (dialog = probe().managedWindowOf(pid)).has_value(); }, kXTimeout))
        << "no offer appeared\n"
        << probe().describe();
    ASSERT_TRUE(probe().waitFor([&] { return probe().viewable(*dialog); }, kXTimeout));
    auto frame = probe().outerFrame(*dialog);
    ASSERT_TRUE(frame);
    settleScreen(probe(), *frame);
    EXPECT_TRUE(saveScreenshot(probe(), *frame, HALVORIN_RENDER_DIR, "crash-prompt.png"));

    // "Copy Report" is the default button (no support address is built in): Return.
    probe().activate(*dialog);
    ASSERT_TRUE(probe().waitFor([&] { return probe().activeWindow() == *dialog; }, kXTimeout));
    chord(probe().connection(), {keysym::kReturn});
    ASSERT_TRUE(probe().waitFor([&] { return !probe().exists(*dialog) || !probe().viewable(*dialog); }, kXTimeout));
    std::string copied;
    ASSERT_TRUE(test::waitUntil([&] { return (copied = clipboard()).find("SIGABRT") != std::string::npos; }, 15000))
        << "the clipboard holds: " << copied;
    // The diagnostics first, then the report itself.
    EXPECT_NE(copied.find(report.substr(0, std::min<std::size_t>(report.size(), 200))), std::string::npos) << copied;
    ASSERT_TRUE(program->stop());

    // The next launch offers nothing: no window of ours beyond the offer's 2 s.
    ASSERT_TRUE(program->start());
    const auto again = static_cast<std::uint32_t>(program->pid());
    EXPECT_FALSE(probe().waitFor([&] { return probe().managedWindowOf(again).has_value(); }, 4s))
        << "the offer came back";
}

} // namespace
} // namespace halvorin::e2e
