// The real program on a display that goes away under it: it says so and
// ends at once with status 1, tearing nothing down and writing no crash
// report, but removing its socket.
#include "e2e/support/DesktopFixture.h"

#include <sys/wait.h>

#include <filesystem>
#include <iostream>

namespace halvorin::e2e {
namespace {

class DisplayLossOnX : public DesktopFixture, public ::testing::TestWithParam<WindowManagerKind> {
protected:
    void SetUp() override { start({GetParam(), false}); }
    // The desktop's own connections break with the server: nothing more is
    // asked of them.
    void TearDown() override {
        if (program && HasFailure()) std::cerr << program->diagnostics();
        program.reset();
        resetSharedInstances();
        WindowList::reset();
        platform::install(nullptr);
        desktop.reset();
    }
    std::vector<std::filesystem::path> crashReports() const {
        std::vector<std::filesystem::path> out;
        std::error_code error;
        for (const auto& entry :
             std::filesystem::directory_iterator(program->xdg().state() / "halvorin" / "crashes", error))
            if (entry.path().extension() == ".crash") out.push_back(entry.path());
        return out;
    }
};

TEST_P(DisplayLossOnX, TheXServerGoingAwayEndsTheProgramWithAMessageAndNoCrashReport) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    // A window of ours open: its widgets must not be torn down once Qt has
    // lost the display.
    ASSERT_TRUE(program->command({"halvorin://settings"}));
    ASSERT_TRUE(probe().waitFor(
        [&] {
            auto window = probe().managedWindowOf(static_cast<std::uint32_t>(program->pid()));
            return window && probe().viewable(*window);
        },
        kXTimeout));

    desktop->killServer();
    const auto status = program->waitExit(kXTimeout);
    ASSERT_TRUE(status) << "halvorin outlived its display";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1)
        << "halvorin ended with wait status " << *status << ", not with status 1";
    const std::string log = program->log();
    EXPECT_NE(log.find("halvorin: lost the display: ending now"), std::string::npos) << log;
    // What an exit in the middle of the run leaves behind, and destructors
    // run after Qt's own globals went, a sanitizer would report.
    EXPECT_EQ(sanitizerReport(log), std::nullopt);
    EXPECT_TRUE(crashReports().empty());
    // The next launch finds no socket of a program that is gone.
    EXPECT_FALSE(std::filesystem::exists(program->xdg().runtime() / "halvorin" / "instance.sock"));
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, DisplayLossOnX,
                         ::testing::Values(WindowManagerKind::openbox, WindowManagerKind::xfwm4), windowManagerName);

} // namespace
} // namespace halvorin::e2e
