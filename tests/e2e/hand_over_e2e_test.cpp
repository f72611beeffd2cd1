// URL commands handed to the running halvorin program by later launches:
// each taken exactly once, also while the X server is stalled, and a burst
// of launches at the same moment served in full.
#include "e2e/support/DesktopFixture.h"

#include <xcb/xcb.h>

#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

namespace halvorin::e2e {
namespace {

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
        DesktopSetup setup{GetParam()};
        setup.withoutWindowManagerKeys = true;
        start(setup);
        if (HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(startProgram());
    }
    void TearDown() override { stop(HasFailure()); }

    // A focused window of the test's own that takes any size; `outer` is
    // where the window manager put its frame.
    xcb_window_t focusedWindow(const Rect& frame, Rect& outer) {
        xcb_window_t window = focusedPlainWindow(frame);
        outer = probe().outerFrame(window).value_or(Rect());
        return window;
    }
    // Waits for a launch to end; success when it exited 0 and said nothing.
    ::testing::AssertionResult delivered(ChildProcess& launched) {
        if (auto result = RealProgram::ended(launched); !result) return result;
        if (auto said = readFile(launched.logPath()); !said.empty())
            return ::testing::AssertionFailure() << "it said: " << said;
        return ::testing::AssertionSuccess();
    }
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
    auto leftHalf = program->launch({"halvorin://leftHalf"});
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
    auto undo = program->launch({"halvorin://undo"});
    EXPECT_TRUE(delivered(*undo));
    EXPECT_TRUE(frameBecomes(window, original));
}

TEST_P(HandOverOnX, AHundredLaunchesAtOnceAreAllServed) {
    Rect original;
    xcb_window_t window = focusedWindow(Rect(100, 100, 400, 300), original);

    // Peers that connect and never send a line hold no one up.
    std::vector<int> idle;
    for (int i = 0; i < 20; ++i)
        idle.push_back(idleConnection(program->xdg().runtime() / "halvorin" / "instance.sock"));
    std::vector<std::unique_ptr<ChildProcess>> launches;
    for (int i = 0; i < 100; ++i) launches.push_back(program->launch({"halvorin://center"}));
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
