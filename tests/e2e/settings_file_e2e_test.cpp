// The halvorin program's settings file on a real desktop: a hand edit while
// it runs is taken in and survives the program's next save, and a named
// pipe at the settings path (or a link to one) never holds up the start.
#include "e2e/support/DesktopFixture.h"
#include "e2e/support/Tiles.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <functional>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>

namespace halvorin::e2e {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

class SettingsFileOnX : public DesktopFixture, public ::testing::TestWithParam<WindowManagerKind> {
protected:
    void SetUp() override {
        DesktopSetup setup{GetParam()};
        setup.withoutWindowManagerKeys = true;
        start(setup);
    }
    void TearDown() override { stop(HasFailure()); }
    fs::path settings() const { return program->xdg().config() / "halvorin" / "settings.json"; }
    // The file as JSON, or null while it cannot be read as such.
    Json settingsNow() const { return Json::parse(readFile(settings()), nullptr, false); }
    // Waits, woken by inotify on the settings folder, until `condition` holds.
    bool waitForSettings(const std::function<bool(const Json&)>& condition, std::chrono::milliseconds timeout) {
        int fd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        ::inotify_add_watch(fd, settings().parent_path().c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE);
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        bool found = false;
        while (!(found = condition(settingsNow()))) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                              std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd pfd{fd, POLLIN, 0};
            if (::poll(&pfd, 1, static_cast<int>(left.count())) > 0) {
                char buf[4096];
                while (::read(fd, buf, sizeof buf) > 0) {}
            }
        }
        ::close(fd);
        return found;
    }
};

TEST_P(SettingsFileOnX, AHandEditWhileRunningIsTakenInAndSurvivesTheNextSave) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    // The user edits the file as an editor saves: a new file renamed over
    // the old one, with a gap, and a key of their own.
    const fs::path draft = settings().string() + ".draft";
    std::ofstream(draft) << R"({"animate": false, "welcomed": true, "macTilingAsked": true, "gap": 20, "note": "mine"})"
                         << "\n";
    fs::rename(draft, settings());

    // An application switch makes the program save its usage scores 5 s later.
    xcb_window_t term = focusedXterm("xterm", "80x24+300+200");
    ASSERT_TRUE(waitForSettings([](const Json& file) { return file.contains("appUsage"); }, kXTimeout))
        << "the program never saved: " << readFile(settings());
    const Json saved = settingsNow();
    EXPECT_EQ(saved.value("gap", 0), 20) << saved.dump();
    EXPECT_EQ(saved.value("note", ""), "mine") << saved.dump();
    EXPECT_EQ(saved.value("animate", true), false) << saved.dump();

    // The running program uses the edited gap.
    ASSERT_TRUE(program->command({"halvorin://leftHalf"}));
    EXPECT_TRUE(landsOn(probe(), term, Rect(20, 20, 770, 960), kXTimeout));
}

TEST_P(SettingsFileOnX, ANamedPipeAtTheSettingsPathNeverHoldsUpTheStart) {
    struct Case {
        const char* name;
        bool throughLink;
    };
    for (const Case& c : {Case{"a named pipe", false}, Case{"a link to a named pipe", true}}) {
        SCOPED_TRACE(c.name);
        // A program of its own each time, with its own folders.
        program = std::make_unique<RealProgram>(*desktop);
        fs::remove(settings());
        const fs::path pipe = c.throughLink ? program->folder() / "pipe" : settings();
        fs::remove(pipe);
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        if (c.throughLink) fs::create_symlink(pipe, settings());

        ASSERT_TRUE(program->start());
        EXPECT_NE(program->log().find("a named pipe, not a regular file"), std::string::npos) << program->log();
        // It works, with the registered settings: a first launch, whose
        // welcome tour opens; the xterm is focused after it.
        EXPECT_TRUE(probe().waitFor(
            [&] { return probe().managedWindowOf(static_cast<std::uint32_t>(program->pid())).has_value(); }, kXTimeout))
            << "no welcome tour";
        xcb_window_t term = focusedXterm("xterm", "80x24+300+200");
        ASSERT_TRUE(program->command({"halvorin://rightHalf"}));
        EXPECT_TRUE(landsOn(probe(), term, Rect(800, 0, 800, 1000), kXTimeout));
        EXPECT_TRUE(program->stop());
        program.reset();
        desktop->kill(term);
    }
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SettingsFileOnX,
                         ::testing::Values(WindowManagerKind::openbox, WindowManagerKind::xfwm4), windowManagerName);

} // namespace
} // namespace halvorin::e2e
