// URL commands handed to the running halvorin program by later launches:
// each taken exactly once, also while the X server is stalled, and a burst
// of launches at the same moment served in full.
#include "e2e/support/DesktopFixture.h"
#include "e2e/support/RealProgram.h"

#include <xcb/xcb.h>

#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>

namespace halvorin::e2e {
namespace {

const Rect kScreen(0, 0, 1600, 1000);

// A connection to the program's socket that never sends anything.
int idleConnection(const std::filesystem::path& socket) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, socket.c_str(), sizeof addr.sun_path - 1);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << socket;
    return fd;
}

class HandOverOnX : public DesktopFixture, public ::testing::TestWithParam<WindowManagerKind> {
protected:
    void SetUp() override {
        std::string config = GetParam() == WindowManagerKind::openbox ? home.openboxConfigWithoutBindings() : "";
        start({GetParam(), false, config});
        if (HasFatalFailure()) return;
        ASSERT_TRUE(home.start(*desktop, halvorin));
    }
    void TearDown() override {
        if (HasFailure() && halvorin) std::cerr << "--- halvorin.log\n" << halvorin->log() << "\n";
        if (halvorin && halvorin->running()) {
            // Still alive after everything, and it ends cleanly.
            ::kill(halvorin->pid(), SIGTERM);
            auto status = halvorin->waitExit(10s);
            EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
                << "halvorin's end: " << status.value_or(-1);
        } else if (halvorin) {
            ADD_FAILURE() << "halvorin exited early\n" << halvorin->log();
        }
        halvorin.reset();
        stop(HasFailure());
    }

    // A focused window of the test's own that takes any size; `outer` is
    // where the window manager put its frame.
    xcb_window_t focusedWindow(const Rect& frame, Rect& outer) {
        xcb_window_t window = probe().createWindow(frame, static_cast<std::uint32_t>(::getpid()), Size{50, 50});
        EXPECT_TRUE(
            probe().waitFor([&] { return probe().wmState(window) == 1u && probe().viewable(window); }, kXTimeout));
        probe().activate(window);
        EXPECT_TRUE(probe().waitFor([&] { return probe().activeWindow() == window; }, kXTimeout));
        outer = probe().outerFrame(window).value_or(Rect());
        return window;
    }
    std::unique_ptr<Program> launch(const std::string& url, const std::string& log) {
        return std::make_unique<Program>(std::vector<std::string>{halvorinProgram(), url}, home.environment(*desktop),
                                         home.dir() / log);
    }
    // Waits for a launch to end; success when it exited 0 and said nothing.
    ::testing::AssertionResult delivered(Program& launched) {
        auto status = launched.waitExit(kXTimeout);
        if (!status) return ::testing::AssertionFailure() << "the launch did not end\n" << launched.log();
        if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0)
            return ::testing::AssertionFailure() << "wait status " << *status << "\n" << launched.log();
        if (!launched.log().empty()) return ::testing::AssertionFailure() << "it said: " << launched.log();
        return ::testing::AssertionSuccess();
    }

    ProgramHome home;
    std::unique_ptr<Program> halvorin;
};

TEST_P(HandOverOnX, AUrlHandedOverWhileTheServerIsStalledRunsOnce) {
    Rect original;
    xcb_window_t window = focusedWindow(Rect(300, 200, 400, 300), original);

    // Another client holds the server: the program's main thread stalls on
    // its first round trip for the command, as it would on a loaded
    // desktop. The launch is answered all the same, and only once.
    xcb_connection_t* staller = probe().connection();
    xcb_grab_server(staller);
    std::free(xcb_get_input_focus_reply(staller, xcb_get_input_focus(staller), nullptr));
    const auto grabbed = std::chrono::steady_clock::now();
    auto leftHalf = launch("halvorin://leftHalf", "leftHalf.log");
    EXPECT_TRUE(delivered(*leftHalf)) << "answered while the server was stalled";
    // Keep the stall well past the time a launch once waited for an answer
    // before it sent the URL again.
    while (std::chrono::steady_clock::now() - grabbed < 3s) ::poll(nullptr, 0, 50);
    xcb_ungrab_server(staller);
    std::free(xcb_get_input_focus_reply(staller, xcb_get_input_focus(staller), nullptr));

    // The half's size, not two thirds: the command ran once. (Where the
    // window lands after a stall is the window engine's business, checked
    // elsewhere; under load xfwm4 has been seen to keep an old origin.)
    std::optional<Rect> seen;
    ASSERT_TRUE(probe().waitFor(
        [&] {
            seen = probe().outerFrame(window);
            return seen && seen->width() == kScreen.width() / 2 && seen->height() == kScreen.height();
        },
        kXTimeout))
        << "the X server shows " << seen.value_or(Rect());
    // One undo brings the window back where it was; a second leftHalf
    // (handled before this undo, which came later) would have taken it on
    // to two thirds, and the undo would then leave it at the half.
    auto undo = launch("halvorin://undo", "undo.log");
    EXPECT_TRUE(delivered(*undo));
    EXPECT_TRUE(frameBecomes(window, original));
}

TEST_P(HandOverOnX, AHundredLaunchesAtOnceAreAllServed) {
    Rect original;
    xcb_window_t window = focusedWindow(Rect(100, 100, 400, 300), original);

    // Peers that connect and never send a line hold no one up.
    std::vector<int> idle;
    for (int i = 0; i < 20; ++i) idle.push_back(idleConnection(home.dir() / "runtime" / "halvorin" / "instance.sock"));
    std::vector<std::unique_ptr<Program>> launches;
    for (int i = 0; i < 100; ++i)
        launches.push_back(launch("halvorin://center", "center-" + std::to_string(i) + ".log"));
    int failed = 0;
    for (auto& launched : launches) {
        auto result = delivered(*launched);
        if (!result && ++failed <= 3) ADD_FAILURE() << result.message();
    }
    EXPECT_EQ(failed, 0) << "launches not served";
    for (int fd : idle) ::close(fd);
    const Rect centred((kScreen.width() - original.width()) / 2, (kScreen.height() - original.height()) / 2,
                       original.width(), original.height());
    EXPECT_TRUE(frameBecomes(window, centred.integral()));
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, HandOverOnX,
                         ::testing::Values(WindowManagerKind::openbox, WindowManagerKind::xfwm4), windowManagerName);

} // namespace
} // namespace halvorin::e2e
