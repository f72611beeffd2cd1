// Launching an installed application into place and saved layouts, in the
// real program on a private desktop whose only installed application is a
// test entry that starts an xterm: after the one open window is dropped on
// the left half the picker offers it, Return launches it into the right
// half; a saved layout puts moved windows back exactly, and launches the
// application again when it was closed.
#include "e2e/support/DesktopFixture.h"
#include "e2e/support/Screenshot.h"
#include "e2e/support/Tiles.h"
#include "e2e/support/TitleBarDrag.h"

#include <csignal>
#include <set>

namespace halvorin::e2e {
namespace {

using namespace keysym;
constexpr const char* kTestId = "org.example.TestTerm";

class LaunchOnX : public DesktopFixture, public ::testing::TestWithParam<WindowManagerKind> {
protected:
    void SetUp() override {
        // The stock configurations: a title bar drag moves the window.
        start({GetParam()});
        if (HasFatalFailure()) return;
        drag = std::make_unique<TitleBarDrag>(probe(), kXTimeout);
        program = std::make_unique<RealProgram>(*desktop);
        program->xdg().installApplication(kTestId, "Name=Test Term\n"
                                                   "Exec=xterm -class TestTerm -T launched -geometry 40x10+30+30\n"
                                                   "Icon=utilities-terminal\n"
                                                   "StartupWMClass=TestTerm\n");
        ASSERT_TRUE(program->start());
    }
    void TearDown() override {
        drag.reset();
        stop(HasFailure());
    }

    // Someone (the open picker) holds the keyboard: our own grab is refused.
    bool keyboardHeld() {
        xcb_connection_t* c = probe().connection();
        auto* reply = xcb_grab_keyboard_reply(
            c, xcb_grab_keyboard(c, 0, probe().root(), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
            nullptr);
        const bool held = reply && reply->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
        if (reply && reply->status == XCB_GRAB_STATUS_SUCCESS) xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
        std::free(reply);
        probe().sync();
        return held;
    }
    // The zone preview: an overlay of the program's at about `zone`.
    bool previewAt(const Rect& zone) {
        for (const auto& overlay : probe().overlays()) {
            const Rect& r = overlay.frame;
            if (overlay.pid == static_cast<std::uint32_t>(program->pid()) && std::abs(r.minX() - zone.minX()) <= 24 &&
                std::abs(r.minY() - zone.minY()) <= 24 && std::abs(r.maxX() - zone.maxX()) <= 24 &&
                std::abs(r.maxY() - zone.maxY()) <= 24)
                return true;
        }
        return false;
    }
    // The picker's panel: an overlay of the program's inside `area` that
    // covers most of it.
    bool pickerOver(const Rect& area) {
        for (const auto& overlay : probe().overlays()) {
            const Rect covered = overlay.frame.intersection(area);
            if (overlay.pid == static_cast<std::uint32_t>(program->pid()) && overlay.frame.minX() >= area.minX() - 8 &&
                !covered.isNull() && covered.width() * covered.height() >= 0.8 * area.width() * area.height())
                return true;
        }
        return false;
    }
    // A client the window manager manages now that is not in `before`.
    std::optional<xcb_window_t> newClient(const std::set<xcb_window_t>& before) {
        for (xcb_window_t w : probe().clientList())
            if (!before.count(w) && probe().viewable(w)) return w;
        return std::nullopt;
    }
    std::set<xcb_window_t> clients() {
        auto list = probe().clientList();
        return {list.begin(), list.end()};
    }
    // Within an xterm's resize increments of `tile`.
    bool within(xcb_window_t w, const Rect& tile) {
        auto f = probe().outerFrame(w);
        return f && f->minX() == tile.minX() && f->minY() == tile.minY() && f->width() <= tile.width() &&
               f->width() > tile.width() - 24 && f->height() <= tile.height() && f->height() > tile.height() - 24;
    }
    std::unique_ptr<TitleBarDrag> drag;

    std::string describe(xcb_window_t w) {
        auto f = probe().outerFrame(w);
        std::ostringstream out;
        if (f) out << *f;
        else out << "no frame";
        return out.str() + "\n" + probe().describe();
    }
};

TEST_P(LaunchOnX, ThePickerLaunchesTheApplicationIntoPlaceAndLayoutsPutWindowsBack) {
    xcb_window_t stay = focusedXterm("stay", "60x20+400+200");
    ASSERT_FALSE(HasFailure());

    // The one window dropped on the left half: with no other window to
    // offer, the picker over the right half offers the installed application.
    const auto before = clients();
    ASSERT_TRUE(drag->to(stay, {2, 400}));
    ASSERT_TRUE(drag->holdUntil({0, 3}, [&] { return previewAt(kLeftHalf); }))
        << "no zone preview while the window is held at the left edge\n"
        << probe().describe();
    drag->drop();
    ASSERT_TRUE(landsOn(probe(), stay, kLeftHalf, kXTimeout));
    ASSERT_TRUE(probe().waitFor([&] { return pickerOver(kRightHalf) && keyboardHeld(); }, kXTimeout))
        << "no picker holding the keyboard over the right half\n"
        << probe().describe() << program->log();
    settleScreen(probe(), kRightHalf);
    EXPECT_TRUE(saveScreenshot(probe(), kScreen, HALVORIN_RENDER_DIR, "launch_picker_" + nameOf(GetParam()) + ".png"));
    chord(probe().connection(), {kReturn});

    std::optional<xcb_window_t> launched;
    ASSERT_TRUE(probe().waitFor([&] { return (launched = newClient(before)).has_value(); }, kXTimeout))
        << "Return launched nothing\n"
        << program->log();
    EXPECT_TRUE(probe().waitFor([&] { return within(*launched, kRightHalf); }, kXTimeout)) << describe(*launched);
    EXPECT_TRUE(probe().waitFor([&] { return probe().activeWindow() == launched; }, kXTimeout))
        << "the launched window is brought forward";
    EXPECT_TRUE(within(stay, kLeftHalf)) << "the window that stays is not touched";

    // Save, scatter, restore: back exactly.
    ASSERT_TRUE(program->command({"halvorin://save-layout/Work"}));
    const auto stayFrame = probe().outerFrame(stay);
    const auto launchedFrame = probe().outerFrame(*launched);
    ASSERT_TRUE(stayFrame && launchedFrame);
    const std::string file = readFile(program->xdg().data() / "halvorin" / "layouts.json");
    EXPECT_NE(file.find("\"name\": \"Work\""), std::string::npos) << file;
    EXPECT_NE(file.find(kTestId), std::string::npos) << file;
    probe().moveResize(stay, Rect(300, 300, 500, 400));
    probe().moveResize(*launched, Rect(100, 500, 600, 300));
    ASSERT_TRUE(probe().waitFor([&] { return probe().outerFrame(stay) != stayFrame; }, kXTimeout));
    ASSERT_TRUE(probe().waitFor([&] { return probe().outerFrame(*launched) != launchedFrame; }, kXTimeout));
    ASSERT_TRUE(program->command({"halvorin://layout/Work"}));
    EXPECT_TRUE(frameBecomes(stay, *stayFrame));
    EXPECT_TRUE(frameBecomes(*launched, *launchedFrame));

    // Closed, then the layout again: launched and placed.
    const auto pid = probe().cardinal(*launched, "_NET_WM_PID");
    ASSERT_TRUE(pid);
    ::kill(static_cast<pid_t>(*pid), SIGTERM);
    // Gone from the window manager's list too: until then it still runs.
    ASSERT_TRUE(probe().waitFor([&] { return !clients().count(*launched); }, kXTimeout));
    const auto withoutIt = clients();
    ASSERT_TRUE(program->command({"halvorin://layout/Work"}));
    std::optional<xcb_window_t> again;
    ASSERT_TRUE(probe().waitFor([&] { return (again = newClient(withoutIt)).has_value(); }, kXTimeout))
        << "the layout launched nothing\n"
        << program->log();
    EXPECT_TRUE(frameBecomes(*again, *launchedFrame));
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, LaunchOnX,
                         ::testing::Values(WindowManagerKind::openbox, WindowManagerKind::xfwm4), windowManagerName);

} // namespace
} // namespace halvorin::e2e
