// Snap groups acting as units on the simulated desktop: hidden partners
// come forward on a click or an activation, members minimise and restore
// together, a closed member leaves, and the store starts and stops.
#include "engine/Display.h"
#include "support/SnapGroupsFixture.h"

#include <gmock/gmock.h>

#include <functional>
#include <limits>

namespace halvorin {
namespace {

using platform::EventType;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
namespace n = platform::notification;

// What suppressUntil() returns as long as no quiet period has begun, so comparing with it shows
// that the store did not act at all.
constexpr double kDistantPast = -std::numeric_limits<double>::infinity();

// An editor on the left and a browser on the right, grouped, and a terminal
// of another application in front, hiding most of the browser.
class SnapGroupBehaviourTest : public test::SnapGroupsFixture {
protected:
    // The store is started before the windows are arranged, so the first group already forms while
    // it is running.
    void SetUp() override {
        SnapGroupsFixture::SetUp();
        groups().start();
        arrange();
    }

    // Tests call this again for each case, so it first removes the windows, the extra
    // window-server entries and the groups left by the previous one. The terminal is opened only
    // after autoGroup(), because a window hidden behind another does not join a group.
    void arrange() {
        for (auto* w : desktop.stackingOrder()) desktop.destroyWindow(*w);
        desktop.windowServer().clearEntries();
        groups().groups.clear();
        std::tie(editor, axEditor) = open(kEditor, kLeft);
        std::tie(browser, axBrowser) = open(kBrowser, kRight);
        groups().autoGroup(axEditor);
        ASSERT_EQ(groups().groups.size(), 1u);
        std::tie(terminal, axTerminal) = open(kTerminal, Rect(600, 100, 600, 600));
        focus(*terminal);
    }

    // The window manager gives a window the focus and raises it.
    void focus(sim::Window& w) {
        // Stacking order, frontmost process and the application's focused and main window are
        // separate pieces of state in the simulation, so all of them are set to agree.
        desktop.raise(w);
        desktop.workspace().setFrontmost(w.pid);
        auto* app = desktop.application(w.pid);
        app->focusedWindow = app->mainWindow = w.element();
    }
    // The user clicks into a window: it comes forward, then the button goes up.
    void click(sim::Window& w) {
        focus(w);
        // The release is the event the store listens for. Display::flip turns the window's frame
        // into the coordinates that the posted event takes.
        desktop.input().postMouse(EventType::leftMouseUp, Display::flip(w.frame).origin);
    }
    // The user switches to a window's application.
    void activate(sim::Window& w) {
        focus(w);
        desktop.workspaceCenter().post(n::kDidActivateApplication, {{"pid", std::to_string(w.pid)}});
    }

    std::vector<std::uint32_t> frontToBack() {
        std::vector<std::uint32_t> out;
        for (auto* w : desktop.stackingOrder()) out.push_back(w->number);
        return out;
    }
    std::optional<platform::AXElement> focusedWindowOf(std::int32_t pid) {
        return desktop.application(pid)->focusedWindow;
    }

    sim::Window *editor = nullptr, *browser = nullptr, *terminal = nullptr;
    AXWindowRef axEditor, axBrowser, axTerminal;
};

// Both triggers act after a delay of their own. The order is checked 0.01 s before that delay ends
// and 0.01 s after it, so a partner raised too early fails as surely as one raised too late.
TEST_F(SnapGroupBehaviourTest, AClickOrAnActivationBringsTheHiddenPartnerForwardBehindTheChosenWindow) {
    struct Case {
        const char* what;
        std::function<void()> trigger;
        double delay;
    };
    const Case cases[] = {
        {"a click", [&] { click(*editor); }, SnapGroups::kClickDelay},
        {"an activation", [&] { activate(*editor); }, SnapGroups::kActivationDelay},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Lets the quiet period begun by the previous case's raise run out; otherwise this case's
        // trigger would be ignored.
        advance(2);
        arrange();
        const double t0 = desktop.mainQueue().now();
        c.trigger();
        advance(c.delay - 0.01);
        EXPECT_THAT(frontToBack(), ElementsAre(editor->number, terminal->number, browser->number)) << "not yet";
        advance(0.02);
        EXPECT_THAT(frontToBack(), ElementsAre(editor->number, browser->number, terminal->number));
        EXPECT_EQ(desktop.workspace().frontmostPid(), kEditor) << "the chosen window keeps the focus";
        EXPECT_EQ(focusedWindowOf(kEditor), editor->element());
        // The quiet period counts from the raise, at t0 plus the delay, and not from the click or
        // from the current time, which is already 0.01 s later.
        EXPECT_NEAR(groups().suppressUntil(), t0 + c.delay + SnapGroups::kRaiseQuiet, 1e-9);
    }
}

TEST_F(SnapGroupBehaviourTest, NothingComesForwardUnlessAPartnerIsHiddenAndTheGroupMayAct) {
    struct Case {
        const char* what;
        std::function<void()> stage;
        bool groupKept;
    };
    // Each stage spoils one condition of a scene that would otherwise raise the browser. Hidden by
    // 5 % means the terminal covers x 1404 to 1440, 36 of the browser's 720 points. In the last
    // two cases the click also finds the group broken and drops it; moving the browser to x 760
    // leaves 40 points between the windows, well past the tolerance.
    const Case cases[] = {
        {"the partner is not hidden", [&] { desktop.raise(*browser); }, true},
        {"only 5 % of it is hidden", [&] { terminal->frame = Rect(1404, 25, 1000, 875); }, true},
        {"what hides it is this program's own window",
         [&] {
             terminal->onScreen = false;
             desktop.windowServer().addEntry(
                 {1, sim::SimWorkspace::kDefaultOwnPid, platform::layer::kNormal, Rect(600, 100, 600, 600), "", ""}, 0);
         },
         true},
        {"what hides it floats above the normal layer", [&] { terminal->layer = platform::layer::kFloating; }, true},
        {"the picker is open", [&] { SnapGroups::setPickerOpenCheck([] { return true; }); }, true},
        {"groups are switched off", [&] { set("snapGroups", false); }, true},
        // Raising it would switch desktops under the user at every click.
        {"the partner is on another desktop", [&] { browser->onScreen = false; }, false},
        {"the group no longer holds", [&] { browser->frame = Rect(760, 25, 680, 875); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        advance(2);
        arrange();
        c.stage();
        click(*editor);
        // Taken after the click, because the click itself brings the editor to the front; only
        // what the store does afterwards should count. The write log is cleared at this point for
        // the same reason.
        const auto before = frontToBack();
        desktop.accessibility().clearWriteLog();
        advance(1);
        EXPECT_EQ(frontToBack(), before);
        EXPECT_THAT(desktop.accessibility().writeLog(), IsEmpty());
        EXPECT_EQ(groups().suppressUntil(), kDistantPast);
        EXPECT_EQ(groups().groups.size(), c.groupKept ? 1u : 0u);
        // arrange() resets neither this check nor the setting. Left in place, they would hold back
        // the raise in later cases, which would then pass for the wrong reason.
        SnapGroups::setPickerOpenCheck(nullptr);
        set("snapGroups", true);
    }
}

TEST_F(SnapGroupBehaviourTest, ARaiseIgnoresFurtherTriggersForAMoment) {
    click(*editor);
    advance(SnapGroups::kClickDelay + 0.01);
    ASSERT_THAT(frontToBack(), ElementsAre(editor->number, browser->number, terminal->number));
    // Within the quiet period the terminal comes back over the browser and
    // the editor is clicked again: nothing happens.
    advance(0.3);
    focus(*terminal);
    // This click comes 0.31 s after the raise. The one further down comes 0.62 s plus one
    // kClickDelay after it, when the quiet period is over.
    click(*editor);
    advance(SnapGroups::kClickDelay + 0.01);
    EXPECT_THAT(frontToBack(), ElementsAre(editor->number, terminal->number, browser->number));
    // Once it has passed, a click raises again.
    advance(0.3);
    click(*editor);
    advance(SnapGroups::kClickDelay + 0.01);
    EXPECT_THAT(frontToBack(), ElementsAre(editor->number, browser->number, terminal->number));
}

// Three members: the editor on the left, the browser and the terminal
// stacked on the right.
class SnapGroupMinimiseTest : public SnapGroupBehaviourTest {
protected:
    // Rebuilds the base scene as three tiles. The right half is split at y 462: the browser takes
    // 25 to 462 and the terminal 462 to 900, so both touch the editor's right edge and each other.
    // The old pair is cleared first, so that the one group found afterwards is the new one.
    void SetUp() override {
        SnapGroupBehaviourTest::SetUp();
        desktop.destroyWindow(*terminal);
        groups().groups.clear();
        browser->frame = Rect(720, 25, 720, 437);
        std::tie(terminal, axTerminal) = open(kTerminal, Rect(720, 462, 720, 438));
        groups().autoGroup(axEditor);
        ASSERT_EQ(groups().groups.size(), 1u);
        // Shared ownership keeps the group readable through this reference even after the store
        // has dropped it from its list.
        group = groups().groups.front();
        ASSERT_EQ(group->members.size(), 3u);
        advance(2);
    }
    // The user minimises or restores a window; the notifications arrive on
    // the next turn of the main queue.
    void userMinimizes(sim::Window& w, bool minimized) {
        desktop.setMinimized(w, minimized);
        // Advancing by 0 runs what is due without moving the clock, so quiet periods can be
        // compared with the current time exactly.
        advance(0);
    }
    std::vector<bool> minimized() { return {editor->minimized, browser->minimized, terminal->minimized}; }

    SnapGroupRef group;
};

TEST_F(SnapGroupMinimiseTest, OneMemberMinimisedTakesTheOthersAndOneRestoredBringsThemBack) {
    userMinimizes(*browser, true);
    EXPECT_THAT(minimized(), ElementsAre(true, true, true));
    EXPECT_TRUE(group->minimized);
    EXPECT_DOUBLE_EQ(groups().suppressUntil(), desktop.mainQueue().now() + SnapGroups::kMinimizeQuiet);
    EXPECT_EQ(groups().intactGroups().size(), 1u) << "minimised together, it still holds";

    // The quiet period has to end first, since inside it a member acts alone. The terminal is then
    // restored although it was the browser that was minimised: whichever member comes back brings
    // the others.
    advance(SnapGroups::kMinimizeQuiet + 0.01);
    userMinimizes(*terminal, false);
    EXPECT_THAT(minimized(), ElementsAre(false, false, false));
    EXPECT_FALSE(group->minimized);
    EXPECT_EQ(frontToBack().front(), terminal->number) << "the restored window comes to the front";
    EXPECT_EQ(desktop.workspace().frontmostPid(), kTerminal);
}

// Each case starts a quiet period and stops about 0.1 s before its end. Minimising the browser
// then must leave its partners alone and the group's flag unset.
TEST_F(SnapGroupMinimiseTest, WithinTheQuietPeriodOrWithoutTheFlagAMemberActsAlone) {
    struct Case {
        const char* what;
        std::function<void()> before; // run, then the browser is minimised
    };
    const Case cases[] = {
        {"just after a group raise",
         [&] {
             // A raise happens only when a partner is hidden, so the mail window is put over the
             // browser to provoke one. It is closed again before the browser is minimised, leaving
             // just the three members.
             auto [mail, axMail] = open(kMail, Rect(800, 50, 400, 300));
             click(*editor);
             advance(SnapGroups::kClickDelay + 0.01);
             ASSERT_EQ(frontToBack().at(1), browser->number) << "raised over the mail window";
             desktop.destroyWindow(*mail);
             advance(SnapGroups::kRaiseQuiet - 0.1);
         }},
        {"just after a group restore",
         [&] {
             userMinimizes(*editor, true);
             // Waits out the quiet period of the minimising, so that the restore is carried to the
             // whole group and begins the quiet period this case is about.
             advance(SnapGroups::kMinimizeQuiet + 0.5);
             userMinimizes(*editor, false);
             ASSERT_THAT(minimized(), ElementsAre(false, false, false));
             advance(SnapGroups::kMinimizeQuiet - 0.1);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.before();
        userMinimizes(*browser, true);
        EXPECT_THAT(minimized(), ElementsAre(false, true, false));
        EXPECT_FALSE(group->minimized);
        EXPECT_THAT(groups().intactGroups(), IsEmpty()) << "minimised alone, it no longer holds";
        userMinimizes(*browser, false);
        // intactGroups() has just dropped the broken group, so it is put back by hand for the next
        // case, and the wait that follows ends the quiet period.
        groups().groups = {group};
        advance(2);
    }

    // Restoring a member of a group that was not minimised together changes
    // nothing else.
    editor->minimized = browser->minimized = true; // unheard of by the store
    // The group's own flag decides here, not the state of its windows: the editor is minimised
    // too, but the flag was never set, so it stays down.
    userMinimizes(*browser, false);
    EXPECT_THAT(minimized(), ElementsAre(true, false, false));
    EXPECT_FALSE(group->minimized);
}

// The quiet period holds back raising and minimising together, but not the removal of a closed
// window. Closing a second member leaves one, and the group itself goes.
TEST_F(SnapGroupMinimiseTest, AClosedMemberLeavesAtOnceEvenWhileTheGroupIsQuiet) {
    userMinimizes(*browser, true); // starts a quiet period
    desktop.destroyWindow(*browser);
    advance(0);
    EXPECT_THAT(all(), ElementsAre(std::vector<std::uint32_t>{editor->number, terminal->number}));
    desktop.destroyWindow(*terminal);
    advance(0);
    EXPECT_THAT(groups().groups, IsEmpty()) << "one member is no group";
}

TEST_F(SnapGroupBehaviourTest, StartingTwiceKeepsOneSetOfTriggersAndStoppingForgetsEverything) {
    std::vector<bool> changes;
    // Installed after the fixture has started the store, so it records only what later calls
    // change: nothing for the second start, one removal for stop() and one addition for the
    // restart.
    desktop.input().onMonitorChange = [&](platform::EventMask mask, bool added) {
        EXPECT_EQ(mask, platform::maskOf(EventType::leftMouseUp)) << "button releases only";
        changes.push_back(added);
    };
    groups().start();
    EXPECT_THAT(changes, IsEmpty()) << "already started";
    EXPECT_TRUE(groups().isRunning());
    // The terminal's process is missing because its window belongs to no group; only members are
    // watched.
    EXPECT_THAT(groups().observedProcesses(), ElementsAre(kEditor, kBrowser));

    groups().stop();
    EXPECT_THAT(changes, ElementsAre(false));
    EXPECT_FALSE(groups().isRunning());
    EXPECT_THAT(groups().groups, IsEmpty());
    EXPECT_THAT(groups().observedProcesses(), IsEmpty());
    // Stopped: neither a click nor an activation does anything.
    groups().groups.push_back(std::make_shared<SnapGroup>("kept", std::vector<AXWindowRef>{axEditor, axBrowser}));
    activate(*editor);
    click(*editor);
    advance(1);
    EXPECT_THAT(frontToBack(), ElementsAre(editor->number, terminal->number, browser->number));

    groups().start();
    EXPECT_THAT(changes, ElementsAre(false, true));
    activate(*editor);
    advance(1);
    EXPECT_THAT(frontToBack(), ElementsAre(editor->number, browser->number, terminal->number));
}

} // namespace
} // namespace halvorin
