// The X11 platform's services on a real X server: trust, applications and
// their names, window states written through Accessibility, observers and
// the workspace's notifications.
#include "e2e/support/DesktopFixture.h"
#include "engine/WindowManager.h"
#include "platform/Version.h"

#include <unistd.h>

namespace halvorin::e2e {
namespace {

using platform::AXElement;
using platform::AXError;
using platform::AXValue;
namespace ax = platform::ax;

// Every test here talks to the desktop from two sides: the program's own services under
// platform::, and probe(), which acts on the X server and checks it independently. Most steps
// change something on one side, wait until the probe sees it, and then ask the other side.
class PlatformOnX : public WithEachWindowManager {
protected:
    // Lets the program see everything the server did so far and deliver
    // what it posted about it.
    void settleProgram() {
        // The order matters: sync() takes in what the server has to say, which may post work to
        // the event loop, and processEvents() then delivers those posts. The other way round they
        // would stay queued until some later turn.
        desktop->platform().sync();
        QCoreApplication::processEvents();
    }
    // Returns only the error code of the write. A change that the window manager has to carry out
    // may come later, so callers wait on the probe before they check the resulting state.
    AXError write(xcb_window_t window, std::string_view attribute, AXValue value) {
        return platform::accessibility().setAttributeValue(windowFor(window)->element(), attribute, value);
    }
};

TEST_P(PlatformOnX, TrustsTheWindowManagerAndNamesApplicationsFromDesktopFiles) {
    // Only the test's own applications are installed: the machine's xterm
    // desktop file must not be read.
    desktop->xdg().installApplication("org.example.Clock", "Name=Wall Clock\nStartupWMClass=XClock\n");
    xcb_window_t term = desktop->launch({"xterm", "-geometry", "40x10+100+100"});
    xcb_window_t clock = desktop->launch({"xclock", "-geometry", "150x150+700+200"});
    EXPECT_TRUE(platform::accessibility().isProcessTrusted(false));

    auto apps = platform::workspace().runningApplications();
    // Captures apps by reference, so it searches whatever listing the variable holds at the time
    // of the call. The iterators it returns die when apps is assigned again.
    auto find = [&](pid_t pid) {
        return std::find_if(apps.begin(), apps.end(), [&](auto& a) { return a.pid == pid; });
    };
    auto termApp = find(desktop->pidOf(term));
    auto clockApp = find(desktop->pidOf(clock));
    ASSERT_NE(termApp, apps.end());
    ASSERT_NE(clockApp, apps.end());
    // xclock's desktop file names its WM_CLASS; xterm has none here, so
    // its class names it.
    EXPECT_EQ(clockApp->bundleIdentifier, "org.example.Clock");
    EXPECT_EQ(clockApp->name, "Wall Clock");
    EXPECT_EQ(termApp->bundleIdentifier, "XTerm");
    EXPECT_EQ(termApp->name, "XTerm");
    EXPECT_EQ(termApp->activationPolicy, platform::ActivationPolicy::regular);
    EXPECT_EQ(platform::workspace().ownPid(), ::getpid());

    // xclock takes no keyboard focus (ICCCM WM_HINTS input false): the
    // xterm is what can be active.
    probe().activate(term);
    ASSERT_TRUE(probe().waitFor([&] { return probe().activeWindow() == term; }, kXTimeout));
    auto front = platform::workspace().frontmostApplication();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->pid, desktop->pidOf(term));

    // The application elements list their windows and read the focus.
    AXValue value;
    AXElement clockAppElement = platform::accessibility().application(desktop->pidOf(clock));
    ASSERT_EQ(platform::accessibility().copyAttributeValue(clockAppElement, ax::kWindows, value), AXError::success);
    // Compares the whole vector: the application must list exactly one window, and its element
    // must equal the one windowFor() gives for the same window.
    EXPECT_EQ(std::get<std::vector<AXElement>>(value), std::vector<AXElement>{windowFor(clock)->element()});
    ASSERT_EQ(platform::accessibility().copyAttributeValue(clockAppElement, ax::kFrontmost, value), AXError::success);
    EXPECT_EQ(std::get<bool>(value), false);
    AXElement app = platform::accessibility().application(desktop->pidOf(term));
    ASSERT_EQ(platform::accessibility().copyAttributeValue(app, ax::kFrontmost, value), AXError::success);
    EXPECT_EQ(std::get<bool>(value), true);
    ASSERT_EQ(platform::accessibility().copyAttributeValue(app, ax::kFocusedWindow, value), AXError::success);
    EXPECT_EQ(std::get<AXElement>(value), windowFor(term)->element());
    EXPECT_EQ(platform::accessibility().copyAttributeValue(app, ax::kEnhancedUserInterface, value),
              AXError::attributeUnsupported);

    // A window of our own process answers our identifier, whatever its
    // WM_CLASS, so that every comparison with our identifier finds us.
    xcb_window_t own = probe().createWindow(Rect(400, 300, 200, 150), static_cast<std::uint32_t>(::getpid()),
                                            Size{0, 0});
    // Listed once the window manager has put it in _NET_CLIENT_LIST.
    ASSERT_TRUE(probe().waitFor(
        [&] {
            // Assigning a new listing here invalidates termApp and clockApp, which must not be
            // used from this point on. The search for our own entry is repeated after the wait for
            // the same reason.
            apps = platform::workspace().runningApplications();
            return find(::getpid()) != apps.end();
        },
        kXTimeout));
    auto ownApp = find(::getpid());
    EXPECT_EQ(ownApp->bundleIdentifier, info::kIdentifier);
    EXPECT_EQ(ownApp->name, info::kName);
    probe().destroy(own);
}

TEST_P(PlatformOnX, TheRunningApplicationsFollowAClassChangedAndAWindowClosed) {
    xcb_window_t term = desktop->launch({"xterm", "-geometry", "40x10+100+100"});
    xcb_window_t clock = desktop->launch({"xclock", "-geometry", "150x150+700+200"});
    const pid_t termPid = desktop->pidOf(term), clockPid = desktop->pidOf(clock);
    // Asks for a new listing on every call, so it can serve as a condition to wait on. No value
    // means that the process is not listed, which is different from an empty name.
    auto named = [](pid_t pid) -> std::optional<std::string> {
        for (const auto& app : platform::workspace().runningApplications())
            if (app.pid == pid) return app.name;
        return std::nullopt;
    };
    // Read once while nothing changes: these are what the program keeps.
    ASSERT_EQ(named(termPid), "XTerm");
    ASSERT_EQ(named(clockPid), "XClock");

    // The client renames its class: the next listing has the new name.
    const char wmClass[] = "renamed\0Renamed";
    // WM_CLASS holds two strings, instance then class, each ended by a null byte. sizeof counts
    // both with their terminators, 8 + 8 = 16 bytes; strlen would stop after "renamed" and lose
    // the class that the listing takes its name from.
    xcb_change_property(probe().connection(), XCB_PROP_MODE_REPLACE, term, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        sizeof wmClass, wmClass);
    xcb_flush(probe().connection());
    EXPECT_TRUE(probe().waitFor([&] { return named(termPid) == "Renamed"; }, kXTimeout));

    // A closed window's application leaves the listing.
    desktop->kill(clock);
    EXPECT_TRUE(probe().waitFor([&] { return !named(clockPid); }, kXTimeout));
    // Dropping the clock must not bring back the xterm's earlier name from what the program keeps.
    EXPECT_EQ(named(termPid), "Renamed");
}

TEST_P(PlatformOnX, TheWindowListHasLayersOwnersAndFramesFrontToBack) {
    xcb_window_t term = desktop->launch({"xterm", "-geometry", "40x10+100+100"});
    xcb_window_t clock = desktop->launch({"xclock", "-geometry", "150x150+700+200"});
    xcb_window_t above = desktop->launch({"xclock", "-geometry", "120x120+400+600"});
    xcb_window_t dock = probe().createDock(Rect(0, 0, 1600, 30), {0, 0, 30, 0, 0, 0, 0, 0, 0, 1599, 0, 0}, 0);
    xcb_window_t overlay = probe().createOverlay(Rect(50, 60, 70, 80));
    probe().addState(above, "_NET_WM_STATE_ABOVE");
    // The listing below is taken only once, so everything it depends on must be in place first:
    // the state granted by the window manager, the overlay mapped, and the dock in the client
    // list. These come about independently of each other.
    ASSERT_TRUE(probe().waitFor(
        [&] {
            auto list = probe().clientList();
            return probe().hasState(above, "_NET_WM_STATE_ABOVE") && probe().viewable(overlay) &&
                   std::find(list.begin(), list.end(), dock) != list.end();
        },
        kXTimeout));

    auto windows = platform::windowServer().onScreenWindows();
    ASSERT_TRUE(windows);
    // The pointer refers into windows and holds only while that listing is left alone. An entry
    // without a number never matches, since an empty optional is unequal to any value.
    auto entry = [&](xcb_window_t w) -> const platform::WindowInfo* {
        for (const auto& info : *windows)
            if (info.number == static_cast<std::int64_t>(w)) return &info;
        return nullptr;
    };
    struct Case {
        xcb_window_t window;
        std::int64_t layer;
        // Optional because it is compared with ownerPid directly. The dock and the overlay are the
        // probe's windows, made by this process, so their owner is our own pid.
        std::optional<std::int64_t> owner;
    };
    for (const Case& c :
         {Case{term, platform::layer::kNormal, desktop->pidOf(term)},
          Case{clock, platform::layer::kNormal, desktop->pidOf(clock)},
          Case{above, platform::layer::kFloating, desktop->pidOf(above)},
          Case{dock, platform::layer::kDock, ::getpid()}, Case{overlay, platform::layer::kOverlay, ::getpid()}}) {
        SCOPED_TRACE(::testing::Message() << "window " << c.window);
        const platform::WindowInfo* info = entry(c.window);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->layer, c.layer);
        EXPECT_EQ(info->ownerPid, c.owner);
        EXPECT_EQ(info->bounds, probe().outerFrame(c.window));
    }
    EXPECT_EQ(entry(term)->ownerName, "XTerm");
    // Override-redirect windows lie above all others; the clients follow in
    // the window manager's stacking order, front first.
    EXPECT_EQ(windows->front().number, static_cast<std::int64_t>(overlay));
    std::vector<std::int64_t> clients;
    // The overlay is left out because the window manager does not manage override-redirect
    // windows, so its stacking order cannot contain them. Every other entry must carry a number,
    // as it is dereferenced here without a check.
    for (const auto& info : *windows)
        if (info.layer != platform::layer::kOverlay) clients.push_back(*info.number);
    // Widened to the listing's number type so that the two vectors can be compared whole: a
    // missing window, an extra one or a swapped pair all fail.
    std::vector<std::int64_t> stacking;
    for (xcb_window_t w : probe().stackingFrontToBack()) stacking.push_back(w);
    EXPECT_EQ(clients, stacking);
}

TEST_P(PlatformOnX, BringToFrontActivatesAndRaises) {
    xcb_window_t back = desktop->launch({"xterm", "-geometry", "40x10+100+100"});
    xcb_window_t front = desktop->launch({"xterm", "-geometry", "40x10+150+150"});
    // Puts the other window on top and waits for it. Otherwise the window under test might already
    // be in front and the test would pass without bringToFront() doing anything.
    probe().activate(front);
    ASSERT_TRUE(probe().waitFor([&] { return probe().stackingFrontToBack().front() == front; }, kXTimeout));

    windowFor(back)->bringToFront();
    // Both facts must hold in the same look. Activating and raising are separate effects, and
    // either one alone would leave the window focused but covered, or on top without the focus.
    EXPECT_TRUE(probe().waitFor(
        [&] { return probe().activeWindow() == back && probe().stackingFrontToBack().front() == back; }, kXTimeout));
}

TEST_P(PlatformOnX, MinimiseFullScreenAndFixedSizesGoThroughTheWindowManager) {
    xcb_window_t clock = desktop->launch({"xclock", "-geometry", "200x200+300+200"});
    auto window = windowFor(clock);

    EXPECT_EQ(write(clock, ax::kMinimized, true), AXError::success);
    // WM_STATE is the window manager's own record: 3 is iconic and 1 is normal. Waiting for it
    // shows that the request was really carried out and not merely accepted by the write.
    EXPECT_TRUE(probe().waitFor([&] { return probe().wmState(clock) == 3u; }, kXTimeout));
    EXPECT_TRUE(window->isMinimized());
    EXPECT_EQ(write(clock, ax::kMinimized, false), AXError::success);
    // Also waits for the window to be viewable, so that the full-screen write below starts from a
    // window that is back on the screen.
    EXPECT_TRUE(probe().waitFor([&] { return probe().wmState(clock) == 1u && probe().viewable(clock); }, kXTimeout));
    EXPECT_FALSE(window->isMinimized());

    EXPECT_EQ(write(clock, ax::kFullScreen, true), AXError::success);
    EXPECT_TRUE(probe().waitFor([&] { return probe().hasState(clock, "_NET_WM_STATE_FULLSCREEN"); }, kXTimeout));
    EXPECT_TRUE(window->isFullScreen());
    // The engine leaves full-screen windows alone.
    EXPECT_FALSE(WindowManager::shared().perform(WindowAction::leftHalf, window));
    // Full screen is left again before the size is asked about, so the answer below concerns an
    // ordinary window.
    EXPECT_EQ(write(clock, ax::kFullScreen, false), AXError::success);
    EXPECT_TRUE(probe().waitFor([&] { return !probe().hasState(clock, "_NET_WM_STATE_FULLSCREEN"); }, kXTimeout));

    bool settable = false;
    ASSERT_EQ(platform::accessibility().isAttributeSettable(window->element(), ax::kSize, settable), AXError::success);
    EXPECT_TRUE(settable);
    // With equal smallest and largest sizes there is nothing to resize to, so the size stops being
    // settable while the position stays so. The xclock above is the counterpart whose size is
    // free.
    xcb_window_t fixed = probe().createWindow(Rect(500, 500, 180, 120), static_cast<std::uint32_t>(::getpid()),
                                              Size{180, 120}, Size{180, 120});
    ASSERT_TRUE(probe().waitFor([&] { return probe().wmState(fixed) == 1u && probe().viewable(fixed); }, kXTimeout));
    // Built by hand from the pid and the window id, so these queries do not depend on how
    // windowFor() finds a window.
    AXElement fixedElement{AXElement::Kind::window, ::getpid(), fixed, 0};
    ASSERT_EQ(platform::accessibility().isAttributeSettable(fixedElement, ax::kSize, settable), AXError::success);
    EXPECT_FALSE(settable);
    ASSERT_EQ(platform::accessibility().isAttributeSettable(fixedElement, ax::kPosition, settable), AXError::success);
    EXPECT_TRUE(settable);
}

TEST_P(PlatformOnX, ObserversAndTheWorkspaceHearOfChanges) {
    xcb_window_t clock = desktop->launch({"xclock", "-geometry", "200x200+300+200"});
    const pid_t clockPid = desktop->pidOf(clock);
    // From here on the program follows the clock's changes.
    settleProgram();
    // Shared with the callback by value, so the list lives as long as the observer that appends to
    // it, whichever goes first.
    auto heard = std::make_shared<std::vector<std::pair<AXElement, std::string>>>();
    auto observer = platform::accessibility().createObserver(
        clockPid, [heard](const AXElement& e, const std::string& n) { heard->emplace_back(e, n); });
    ASSERT_NE(observer, nullptr);
    const AXElement element = windowFor(clock)->element();
    for (auto n : {ax::kWindowMiniaturized, ax::kWindowDeminiaturized, ax::kUIElementDestroyed})
        EXPECT_EQ(observer->addNotification(element, n), AXError::success);

    // The observers added to the center are not removed in this test. Each therefore holds a share
    // of the list and its own copy of the name, as neither the loop variable nor the test's locals
    // outlive the body.
    auto events = std::make_shared<std::vector<std::pair<std::string, std::string>>>();
    auto& center = desktop->platform().workspaceCenter();
    namespace n = platform::notification;
    for (auto name : {n::kDidLaunchApplication, n::kDidActivateApplication, n::kDidTerminateApplication})
        center.addObserver(name, [events, name = std::string(name)](const platform::UserInfo& info) {
            // A notification without a pid is recorded with an empty string instead of throwing
            // from at(), and so can match none of the pids looked for below.
            events->emplace_back(name, info.count("pid") ? info.at("pid") : "");
        });

    probe().iconify(clock);
    ASSERT_TRUE(probe().waitFor([&] { return probe().wmState(clock) == 3u; }, kXTimeout));
    // Lets the program take in the minimised state before the next step undoes it. If both changes
    // reached it together, it might find the window as it was before and have nothing to report.
    settleProgram();
    // Activating a minimised window also restores it, which is what the second expected
    // notification comes from.
    probe().activate(clock);
    ASSERT_TRUE(probe().waitFor([&] { return probe().wmState(clock) == 1u && probe().viewable(clock); }, kXTimeout));
    settleProgram();

    xcb_window_t term = desktop->launch({"xterm", "-geometry", "40x10+700+500"});
    // Kept as text because the notifications carry the pid as a string.
    const std::string termPid = std::to_string(desktop->pidOf(term));
    settleProgram();
    probe().activate(term);
    ASSERT_TRUE(probe().waitFor([&] { return probe().activeWindow() == term; }, kXTimeout));
    settleProgram();
    // One kill has to produce two reports: the observer hears that the element is destroyed, and
    // the workspace hears that the application ended, because this was its only window.
    desktop->kill(clock);
    settleProgram();

    using Heard = std::vector<std::pair<AXElement, std::string>>;
    // The whole list is compared, so order counts, and a repeated or additional notification fails
    // as well.
    EXPECT_EQ(*heard, (Heard{{element, "AXWindowMiniaturized"},
                             {element, "AXWindowDeminiaturized"},
                             {element, "AXUIElementDestroyed"}}));
    // Exactly one match is required: a duplicate fails, while events about other applications or
    // of other kinds are ignored. The clock's own activation is such an event.
    auto has = [&](std::string_view name, const std::string& pid) {
        return std::count(events->begin(), events->end(), std::make_pair(std::string(name), pid)) == 1;
    };
    EXPECT_TRUE(has(n::kDidLaunchApplication, termPid));
    EXPECT_TRUE(has(n::kDidActivateApplication, termPid));
    EXPECT_TRUE(has(n::kDidTerminateApplication, std::to_string(clockPid)));
}

// While a command holds its reads, a window is read once; what it writes
// and whatever the program hears of the window since are never answered
// from the older read, and once released every read is fresh again.
TEST_P(PlatformOnX, HeldReadsNeverOutliveAWriteAnEventOrTheHold) {
    xcb_window_t clock = desktop->launch({"xclock", "-geometry", "200x200+300+200"});
    xcb_window_t doomed = desktop->launch({"xclock", "-geometry", "150x150+900+200"});
    auto window = windowFor(clock);
    auto& ax = platform::accessibility();
    // Three frames that differ in both origin and size, so a stale answer cannot be mistaken for
    // the expected one and the failing value tells which step it came from.
    const Rect ours(100, 100, 400, 300), theirs(600, 400, 300, 250), later(50, 60, 350, 280);
    {
        // The hold lasts to the end of this block. All the reads inside share it, and the
        // destructor releases it before the last move is made.
        platform::HeldReads held(ax);
        auto first = window->readFrame();
        ASSERT_TRUE(first);
        EXPECT_EQ(first, probe().outerFrame(clock));
        EXPECT_EQ(window->subrole(), std::string("AXStandardWindow"));

        // Our own write: read back as written.
        window->setFrame(ours);
        // No settleProgram() comes before this read on purpose: the write itself has to displace
        // the frame held since the first read, without help from an event.
        EXPECT_EQ(window->readFrame(), ours);
        bool settable = false;
        ASSERT_EQ(ax.isAttributeSettable(window->element(), ax::kSize, settable), AXError::success);
        EXPECT_TRUE(settable);

        // Another client's move, once the program has heard of it.
        probe().moveResize(clock, theirs);
        // The probe first sees the move on the server, and settleProgram() then brings it to the
        // program. Only after both steps is the held frame obliged to give way.
        ASSERT_TRUE(frameBecomes(clock, theirs));
        settleProgram();
        EXPECT_EQ(window->readFrame(), theirs);

        // A window that closed, once the program has heard of it.
        auto gone = windowFor(doomed);
        // This read puts an answer for the window into the hold. Without it, the empty result
        // after the kill would not show that an older answer had been dropped.
        ASSERT_TRUE(gone->readFrame());
        desktop->kill(doomed);
        settleProgram();
        EXPECT_EQ(gone->readFrame(), std::nullopt);
        // The subrole was not read before the window closed, so this covers a first read of a
        // vanished window, next to the frame, which had been held.
        EXPECT_EQ(gone->subrole(), std::nullopt);
    }
    // Released: fresh at once, whatever the program has heard.
    probe().moveResize(clock, later);
    ASSERT_TRUE(frameBecomes(clock, later));
    EXPECT_EQ(window->readFrame(), later);
}

// A window's title is kept between commands: a change of either of its
// names must reach the next read, and a window gone has none.
TEST_P(PlatformOnX, AKeptTitleFollowsEveryChangeOfEitherName) {
    const auto pid = static_cast<std::uint32_t>(::getpid());
    const xcb_window_t own = probe().createWindow(Rect(300, 200, 400, 300), pid, Size{50, 50});
    ASSERT_TRUE(probe().waitFor([&] { return probe().wmState(own) == 1u && probe().viewable(own); }, kXTimeout));
    settleProgram();
    const AXElement element = windowFor(own)->element();
    // Keeps two results apart: a window without a name reads as an empty string, while no value
    // means that the read failed or gave something other than text. The first is expected before
    // any change, the second after the window is gone.
    auto title = [&]() -> std::optional<std::string> {
        AXValue value;
        if (platform::accessibility().copyAttributeValue(element, ax::kTitle, value) != AXError::success)
            return std::nullopt;
        const auto* text = std::get_if<std::string>(&value);
        return text ? std::optional<std::string>(*text) : std::nullopt;
    };
    xcb_connection_t* c = probe().connection();
    // Only builds the change; the loop makes it later. The inner lambda copies its captures
    // because property, type and text are parameters that are gone by then.
    auto name = [&](const char* property, const char* type, const std::string& text) {
        return [=, this] {
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, own, probe().atom(property), probe().atom(type), 8,
                                static_cast<std::uint32_t>(text.size()), text.data());
        };
    };
    struct Change {
        const char* what;
        std::function<void()> make;
        std::string title;
    };
    // The rows build on each other. WM_NAME is set to "plain" while _NET_WM_NAME still says "Thé",
    // so the title stays "Thé". Deleting _NET_WM_NAME then uncovers "plain", without WM_NAME being
    // written again, and the last row changes the name that is now showing.
    const Change changes[] = {
        {"a UTF-8 name", name("_NET_WM_NAME", "UTF8_STRING", "Caf\u00e9"), "Caf\u00e9"},
        {"the UTF-8 name changed", name("_NET_WM_NAME", "UTF8_STRING", "Th\u00e9"), "Th\u00e9"},
        {"a plain name beside it", name("WM_NAME", "STRING", "plain"), "Th\u00e9"},
        {"the UTF-8 name withdrawn", [&] { xcb_delete_property(c, own, probe().atom("_NET_WM_NAME")); }, "plain"},
        {"the plain name changed", name("WM_NAME", "STRING", "plainer"), "plainer"},
    };
    // Read before the first change, so that the empty title is already kept when the first name
    // arrives.
    EXPECT_EQ(title(), std::string());
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        change.make();
        // The probe's requests must have reached the server before the program looks. Otherwise
        // settleProgram() could finish first and the old title would be correct.
        probe().sync();
        settleProgram();
        EXPECT_EQ(title(), change.title);
        // The first read may fetch the title afresh and the second may answer from what was kept,
        // so both are compared.
        EXPECT_EQ(title(), change.title) << "read again";
    }
    probe().destroy(own);
    // The probe confirms that the window is gone before the program is brought up to date; an
    // earlier read could still find it.
    ASSERT_TRUE(probe().waitFor([&] { return !probe().exists(own); }, kXTimeout));
    settleProgram();
    EXPECT_EQ(title(), std::nullopt);
}

// Between commands a window's frame, kind and size hints are kept from
// what the server announces. Each change below, made by another client or
// by the window manager, must reach the next command's reads just as a
// fresh read shows it.
TEST_P(PlatformOnX, KeptWindowFactsFollowEveryAnnouncedChange) {
    const auto pid = static_cast<std::uint32_t>(::getpid());
    const xcb_window_t own = probe().createWindow(Rect(300, 200, 400, 300), pid, Size{50, 50});
    ASSERT_TRUE(probe().waitFor([&] { return probe().wmState(own) == 1u && probe().viewable(own); }, kXTimeout));
    settleProgram();
    auto window = windowFor(own);
    auto& ax = platform::accessibility();
    struct Facts {
        std::optional<Rect> frame;
        std::optional<std::string> subrole;
        bool sizeSettable = false;
    };
    // What one command reads of the window.
    auto command = [&] {
        // Each call opens a hold of its own and drops it on return, as a command does. Whatever
        // the next call finds without asking again must therefore come from what is kept between
        // commands.
        platform::HeldReads held(ax);
        Facts facts{window->readFrame(), window->subrole(), false};
        // Fills the third fact in place. An error is recorded as a failure, and the value then
        // stays at its initial false.
        EXPECT_EQ(ax.isAttributeSettable(window->element(), ax::kSize, facts.sizeSettable), AXError::success);
        return facts;
    };
    xcb_connection_t* c = probe().connection();
    // The length passed to the server counts 32-bit values, not bytes, because the format is 32.
    auto set32 = [&](const char* property, xcb_atom_t type, std::vector<std::uint32_t> values) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, own, probe().atom(property), type, 32,
                            static_cast<std::uint32_t>(values.size()), values.data());
    };
    auto setHints = [&](Size minimum, Size maximum) {
        // The 18 words of WM_NORMAL_HINTS. The sizes in words 5 to 8 count only because the flags
        // in word 0 declare them: 16 | 32 = 48. All other words stay zero.
        std::uint32_t hints[18] = {};
        hints[0] = 16 | 32; // PMinSize | PMaxSize
        hints[5] = static_cast<std::uint32_t>(minimum.width);
        hints[6] = static_cast<std::uint32_t>(minimum.height);
        hints[7] = static_cast<std::uint32_t>(maximum.width);
        hints[8] = static_cast<std::uint32_t>(maximum.height);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, own, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                            hints);
    };
    const Rect moved(100, 120, 500, 350);
    struct Change {
        const char* what;
        std::function<void()> make;
        std::function<bool()> done; // what the probe sees once it is made
        std::string subrole;
        bool sizeSettable;
    };
    // For changes the client makes by writing a property: there is no state to wait for once the
    // request is sent. The round trip to the window manager in the loop covers its reaction.
    const auto always = [] { return true; };
    // Every row starts from the window the previous one left. The size is freed again before the
    // maximising row, which needs a window that can grow, and that row is finished only when the
    // frame has left moved, not as soon as the state is set.
    const Change changes[] = {
        {"moved and resized by the window manager", [&] { probe().moveResize(own, moved); },
         [&] { return probe().outerFrame(own) == moved; }, "AXStandardWindow", true},
        {"invisible margins published by the client",
         [&] {
             // Left, right, top and bottom, all different, so that exchanged sides would show: the
             // margins take 10 + 14 = 24 from the width and 8 + 12 = 20 from the height, and shift
             // the origin by 10 and 8.
             set32("_GTK_FRAME_EXTENTS", XCB_ATOM_CARDINAL, {10, 14, 8, 12});
         },
         always, "AXStandardWindow", true},
        {"the margins withdrawn", [&] { xcb_delete_property(c, own, probe().atom("_GTK_FRAME_EXTENTS")); }, always,
         "AXStandardWindow", true},
        {"its size fixed by its hints",
         [&] {
             // Smallest equals largest, so the size can no longer be set although the kind of
             // window is unchanged.
             setHints({500, 350}, {500, 350});
         },
         always, "AXStandardWindow", false},
        {"its size free again",
         [&] {
             setHints({50, 50}, {4000, 4000});
         },
         always, "AXStandardWindow", true},
        {"maximised by the window manager",
         [&] { probe().addState(own, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"); },
         [&] { return probe().hasState(own, "_NET_WM_STATE_MAXIMIZED_VERT") && probe().outerFrame(own) != moved; },
         "AXStandardWindow", true},
        {"a utility window now",
         [&] { set32("_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM, {probe().atom("_NET_WM_WINDOW_TYPE_UTILITY")}); }, always,
         "AXFloatingWindow", true},
    };
    // Reads everything once before the first change, so that each fact already has a kept value
    // that could go stale.
    const Facts first = command();
    ASSERT_EQ(first.frame, probe().outerFrame(own));
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        change.make();
        // xcb buffers requests. The rows that write a property directly would otherwise go on to
        // their checks, with nothing to wait for, while the change was still unsent.
        xcb_flush(c);
        ASSERT_TRUE(probe().waitFor(change.done, kXTimeout));
        // Whatever the window manager does in answer is done, and the
        // program has heard of it.
        ASSERT_TRUE(probe().windowManagerAnswers(kXTimeout));
        settleProgram();
        const Facts facts = command();
        // Compared with the probe's visible frame and not with fixed numbers, since the window
        // manager decides the final geometry and the client's margins are not part of it. The
        // first check could use the outer frame because no margins had been published.
        EXPECT_EQ(facts.frame, probe().visibleFrame(own));
        EXPECT_EQ(facts.subrole, change.subrole);
        EXPECT_EQ(facts.sizeSettable, change.sizeSettable);
    }
    probe().destroy(own);
}

// The frontmost application is kept between commands: a change to what it
// is made of (here its one window's type) must reach the next command.
TEST_P(PlatformOnX, TheFrontmostApplicationFollowsAChangeOfItsWindows) {
    const auto pid = static_cast<std::uint32_t>(::getpid());
    // A window of this process is used because the test must rewrite its type, and it is the only
    // one the process shows here, so its type alone decides the policy.
    xcb_window_t own = probe().createWindow(Rect(400, 300, 200, 150), pid, Size{0, 0});
    ASSERT_TRUE(probe().waitFor([&] { return probe().wmState(own) == 1u && probe().viewable(own); }, kXTimeout));
    probe().activate(own);
    ASSERT_TRUE(probe().waitFor([&] { return probe().activeWindow() == own; }, kXTimeout));
    settleProgram();
    // Asked once before the change, so that the answer with the regular policy is the one being
    // kept.
    auto front = platform::workspace().frontmostApplication();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->pid, ::getpid());
    EXPECT_EQ(front->activationPolicy, platform::ActivationPolicy::regular);

    // A utility window alone makes no regular application.
    const xcb_atom_t utility = probe().atom("_NET_WM_WINDOW_TYPE_UTILITY");
    xcb_change_property(probe().connection(), XCB_PROP_MODE_REPLACE, own, probe().atom("_NET_WM_WINDOW_TYPE"),
                        XCB_ATOM_ATOM, 32, 1, &utility);
    // Makes sure the server has the new type before the program is told to catch up.
    probe().sync();
    settleProgram();
    // If the focus had moved with the change of type, the frontmost application might be another
    // one and the policy below would say nothing about this window.
    ASSERT_EQ(probe().activeWindow(), own);
    // Must be asked for again: front still holds the earlier answer, which does not change by
    // itself.
    front = platform::workspace().frontmostApplication();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->activationPolicy, platform::ActivationPolicy::accessory);
    probe().destroy(own);
}

// Runs every test above once under openbox and once under xfwm4, so an expectation must hold for
// both window managers and not rest on the habits of one.
INSTANTIATE_TEST_SUITE_P(WindowManagers, PlatformOnX,
                         ::testing::Values(WindowManagerKind::openbox, WindowManagerKind::xfwm4), windowManagerName);

} // namespace
} // namespace halvorin::e2e
