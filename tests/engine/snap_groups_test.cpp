// Snap groups on the simulated desktop: formation from landed windows,
// intactness, pruning, replacement, observers and moving a group to another
// display.
#include "core/Geometry.h"
#include "engine/WindowManager.h"
#include "support/SnapGroupsFixture.h"

#include <gmock/gmock.h>

namespace halvorin {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Numbers = std::vector<std::uint32_t>;

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class SnapGroupsTest : public test::SnapGroupsFixture {};

// Goes through WindowManager rather than calling autoGroup() directly, so it covers the path from
// a landing to a group. The second argument of move() decides whether the landing regroups: with
// true the groups are updated at once, with false they are left as they are.
TEST_F(SnapGroupsTest, ALandingBesideATiledWindowGroupsThemAndALandingAwayUngroups) {
    auto [editor, axEditor] = open(kEditor, Rect(100, 100, 400, 300));
    auto [browser, axBrowser] = open(kBrowser, Rect(300, 200, 500, 400));
    auto& wm = WindowManager::shared();
    // The editor now ends at x 720 while the browser still spans 300 to 800, so they overlap by
    // 420 points and cannot be linked.
    wm.perform(WindowAction::leftHalf, axEditor);
    EXPECT_THAT(groups().groups, IsEmpty()) << "the browser still overlaps the left half";
    wm.perform(WindowAction::rightHalf, axBrowser);
    EXPECT_THAT(all(), ElementsAre(Numbers{browser->number, editor->number})) << "the landed window comes first";

    // A move with regrouping to a spot that touches nothing takes the
    // browser out; its partner's group, now of one, goes too.
    wm.move({{axBrowser, Rect(900, 300, 300, 300)}}, true, SnapshotAnimator::Style::normal);
    EXPECT_THAT(groups().groups, IsEmpty());

    // A move without regrouping leaves the group as it was, broken, until
    // something looks at it.
    wm.move({{axBrowser, kRight}}, true, SnapshotAnimator::Style::normal);
    ASSERT_EQ(groups().groups.size(), 1u);
    wm.move({{axBrowser, Rect(900, 300, 300, 300)}}, false, SnapshotAnimator::Style::normal);
    // isGrouped() only looks the number up and does not test the group. intactGroups() does test,
    // and drops the broken group, which is why the same question has another answer two lines on.
    EXPECT_TRUE(groups().isGrouped(browser->number)) << "broken but not yet tested";
    EXPECT_THAT(groups().intactGroups(), IsEmpty());
    EXPECT_FALSE(groups().isGrouped(browser->number));
}

TEST_F(SnapGroupsTest, WhichWindowsJoinTheGroupOfAPlacedWindow) {
    // A second display to the right of the first.
    desktop.screens().add(Rect(1440, 0, 1440, 900), Rect(1440, 0, 1440, 900));
    // Negative, so it cannot be mistaken for an index into the other windows.
    constexpr int A = -1; // the placed window
    struct Case {
        const char* what;
        double gap;
        Rect placed;
        std::vector<Rect> others; // opened in this order, each in front of the last, behind the placed one
        std::vector<int> members; // in member order; empty: no group
    };
    // With a gap of 12, edges may lie up to 20 points apart: a placed window ending at 700 links
    // to one starting at 720, and one ending at 699 does not. Overlap is measured against the
    // smaller window: ending at 734.4 shares 14.4 of 720 points, exactly 2 %, while 740 shares 20,
    // nearly 2.8 %. In the thirds case the middle window joins first and then links the last one,
    // hence the order A, 1, 0. In the final case the window in front joins and shuts out the one
    // it overlaps.
    const Case cases[] = {
        {"halves", 0, kLeft, {kRight}, {A, 0}},
        {"exactly the gap plus 8 apart", 12, Rect(0, 25, 700, 875), {kRight}, {A, 0}},
        {"a point further", 12, Rect(0, 25, 699, 875), {kRight}, {}},
        {"overlapping by 2 % of the smaller window", 12, Rect(0, 25, 734.4, 875), {kRight}, {A, 0}},
        {"overlapping by more", 12, Rect(0, 25, 740, 875), {kRight}, {}},
        {"hidden behind a window in front", 0, kLeft, {kRight, Rect(800, 100, 400, 400)}, {}},
        {"a window in front covering 10 %", 0, kLeft, {kRight, Rect(1400, 25, 400, 100)}, {A, 0}},
        {"thirds link through the middle one",
         0,
         Rect(0, 25, 480, 875),
         {Rect(960, 25, 480, 875), Rect(480, 25, 480, 875)},
         {A, 1, 0}},
        {"edge to edge across two displays", 0, kRight, {Rect(1440, 25, 720, 875)}, {}},
        {"beside a window that overlaps a member", 0, kLeft, {kRight, Rect(720, 25, 360, 875)}, {A, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The windows of the previous case would otherwise be candidates in this one.
        for (auto* w : desktop.stackingOrder()) desktop.destroyWindow(*w);
        groups().groups.clear();
        set("gap", c.gap);
        std::vector<std::uint32_t> others;
        for (const auto& frame : c.others) others.push_back(open(kBrowser, frame).first->number);
        // Opened last, so the placed window is in front of the others, as it is after a real
        // landing.
        auto [placed, axPlaced] = open(kEditor, c.placed);
        groups().autoGroup(axPlaced);
        Numbers expected;
        // Window numbers exist only once the windows are open, so the table names members by index
        // and they are translated here.
        for (int i : c.members) expected.push_back(i == A ? placed->number : others[static_cast<std::size_t>(i)]);
        if (expected.empty()) EXPECT_THAT(groups().groups, IsEmpty());
        else EXPECT_THAT(all(), ElementsAre(expected));
    }
}

// autoGroup() does not extend an existing group. It builds a new one from the placed window and
// what it links to, and takes those windows out of the groups they were in.
TEST_F(SnapGroupsTest, ANewArrangementTakesItsWindowsOutOfOlderGroups) {
    auto [editor, axEditor] = open(kEditor, kLeft);
    auto [browser, axBrowser] = open(kBrowser, Rect(720, 25, 720, 437));
    groups().autoGroup(axBrowser);
    ASSERT_THAT(all(), ElementsAre(Numbers{browser->number, editor->number}));
    // Holding the reference keeps the old group alive, so the new group cannot reuse its address
    // and the pointer comparison below means something.
    const SnapGroupRef first = groups().groups.front();

    // A third window against both: one group of all three, the old one gone.
    auto [terminal, axTerminal] = open(kTerminal, Rect(720, 462, 720, 438));
    groups().autoGroup(axTerminal);
    ASSERT_EQ(groups().groups.size(), 1u);
    EXPECT_NE(groups().groups.front(), first);
    EXPECT_NE(groups().groups.front()->id, first->id);
    EXPECT_THAT(numbers(*groups().groups.front()), ElementsAre(terminal->number, browser->number, editor->number));

    // One member placed where it touches nothing leaves; the others stay.
    browser->frame = Rect(1000, 100, 200, 200);
    // The terminal still touches the editor's right edge, so the two left over remain a valid
    // group without being formed anew. Once the editor goes as well, one member is left and the
    // group is dropped.
    groups().autoGroup(axBrowser);
    EXPECT_THAT(all(), ElementsAre(Numbers{terminal->number, editor->number}));
    editor->frame = Rect(100, 100, 200, 200);
    groups().autoGroup(axEditor);
    EXPECT_THAT(groups().groups, IsEmpty());
}

TEST_F(SnapGroupsTest, ALateLookAtAMemberWhoseGroupStillLiesAsItWasKeepsTheGroup) {
    // On a loaded desktop a member's landing can be judged after its
    // partner's, when a third window already covers both: the late look
    // finds the member alone, yet the pair lies as it did.
    auto [editor, axEditor] = open(kEditor, kLeft);
    auto [browser, axBrowser] = open(kBrowser, kRight);
    groups().autoGroup(axBrowser);
    ASSERT_THAT(all(), ElementsAre(Numbers{browser->number, editor->number}));
    // Spans x 300 to 1300 and y 150 to 850, covering about 47 % of the editor and 64 % of the
    // browser. Seen from the editor, the browser now counts as hidden and would not join a new
    // group; the existing one is kept because its members still lie edge to edge.
    open(kTerminal, Rect(300, 150, 1000, 700));
    groups().autoGroup(axEditor);
    EXPECT_THAT(all(), ElementsAre(Numbers{browser->number, editor->number}));
}

// Failure is treated differently on the two sides. If the placed window cannot be read, nothing is
// known about where it landed and the groups stay as they are. If a partner cannot be read, it is
// left out, and a placed window without partners loses its group.
TEST_F(SnapGroupsTest, NothingFormsWithGroupsOffOrAnUnreadablePlacedWindowAndUnreadableWindowsNeverJoin) {
    auto [editor, axEditor] = open(kEditor, kLeft);
    auto [browser, axBrowser] = open(kBrowser, kRight);
    set("snapGroups", false);
    groups().autoGroup(axEditor);
    EXPECT_THAT(groups().groups, IsEmpty());
    set("snapGroups", true);

    // Forms a group first, so that "changes nothing" below shows as a group kept and not merely as
    // none formed.
    groups().autoGroup(axEditor);
    ASSERT_EQ(groups().groups.size(), 1u);
    desktop.failRead(editor->element(), "AXSize", platform::AXError::cannotComplete);
    groups().autoGroup(axEditor);
    EXPECT_EQ(groups().groups.size(), 1u) << "an unreadable placed window changes nothing";
    desktop.overridesFor(editor->element())->clear();

    browser->numberError = platform::AXError::failure;
    groups().autoGroup(axEditor);
    EXPECT_THAT(groups().groups, IsEmpty()) << "a partner without a number";
    // The number is made readable again before the position is made to fail, so each failure is
    // tested by itself.
    browser->numberError.reset();
    desktop.failRead(browser->element(), "AXPosition", platform::AXError::failure);
    groups().autoGroup(axEditor);
    EXPECT_THAT(groups().groups, IsEmpty()) << "a partner whose frame cannot be read";
}

// Every case starts from the same fresh pair, changes one thing and asks the store about it in
// three ways.
TEST_F(SnapGroupsTest, AGroupIsIntactWhileItsMembersAreReadableShownApartAndLinked) {
    auto [editor, axEditor] = open(kEditor, kLeft);
    auto [browser, axBrowser] = open(kBrowser, kRight);
    struct Case {
        const char* what;
        std::function<void(SnapGroup&)> change;
        bool intact;
    };
    // The gap is 0 here. A browser starting at x 900 leaves 180 points to the editor's edge, and
    // one starting at 700 shares 20 of the editor's 720 points, more than the 2 % allowed.
    // Minimised windows count as holding only when the group's own flag is set too, which is what
    // separates minimising together from one member minimised alone.
    const Case cases[] = {
        {"as formed", [](SnapGroup&) {}, true},
        {"a member moved apart", [&, b = browser](SnapGroup&) { b->frame = Rect(900, 25, 540, 875); }, false},
        {"members overlapping", [&, b = browser](SnapGroup&) { b->frame = Rect(700, 25, 740, 875); }, false},
        {"a member minimised alone", [&, b = browser](SnapGroup&) { b->minimized = true; }, false},
        {"minimised together",
         [&, e = editor, b = browser](SnapGroup& g) {
             e->minimized = b->minimized = true;
             g.minimized = true;
         },
         true},
        {"a member's frame unreadable",
         [&, b = browser](SnapGroup&) { desktop.failRead(b->element(), "AXSize", platform::AXError::cannotComplete); },
         false},
        // Raising it would switch desktops under the user at every click.
        {"a member on another desktop", [&, b = browser](SnapGroup&) { b->onScreen = false; }, false},
        {"one member left", [&](SnapGroup& g) { g.members.pop_back(); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Undoes whatever the previous case did to the windows, including the failing reads,
        // before the pair is formed again.
        editor->frame = kLeft;
        browser->frame = kRight;
        editor->minimized = browser->minimized = false;
        browser->onScreen = true;
        desktop.overridesFor(browser->element())->clear();
        groups().groups.clear();
        groups().autoGroup(axEditor);
        ASSERT_EQ(groups().groups.size(), 1u);
        SnapGroupRef group = groups().groups.front();
        c.change(*group);
        // The order of these checks matters: isIntact() and group() leave the list alone, while
        // intactGroup() removes a broken group, so it has to come after them.
        EXPECT_EQ(groups().isIntact(*group), c.intact);
        EXPECT_EQ(groups().group(*axEditor), group) << "seen whether intact or not";
        EXPECT_EQ(groups().intactGroup(*axEditor), c.intact ? group : nullptr);
        EXPECT_EQ(groups().groups.size(), c.intact ? 1u : 0u) << "a broken group is dropped once looked at";
    }
}

TEST_F(SnapGroupsTest, IntactGroupsPrunesEveryBrokenGroupAndIsGroupedSeesThemUntilThen) {
    auto [editor, axEditor] = open(kEditor, Rect(0, 25, 720, 437));
    auto [browser, axBrowser] = open(kBrowser, Rect(720, 25, 720, 437));
    auto [terminal, axTerminal] = open(kTerminal, Rect(0, 462, 720, 438));
    auto [mail, axMail] = open(kMail, Rect(720, 462, 720, 438));
    // Built by hand because the four tiles touch one another, and autoGroup() would join them into
    // a single group.
    const auto top = makeGroup({axEditor, axBrowser});
    const auto bottom = makeGroup({axTerminal, axMail});
    mail->frame = Rect(900, 500, 300, 300);
    EXPECT_TRUE(groups().isGrouped(mail->number));
    EXPECT_FALSE(groups().isGrouped(0));
    // Only the lower pair is dropped. The moved mail window takes the terminal's group with it,
    // while the upper pair keeps both its identity and its members.
    EXPECT_THAT(groups().intactGroups(), ElementsAre(top));
    EXPECT_FALSE(groups().isGrouped(mail->number));
    EXPECT_TRUE(groups().isGrouped(editor->number));
}

// replace() takes the old window out and appends the new one, so {editor, browser} with the editor
// replaced by the notes window becomes {browser, notes}.
TEST_F(SnapGroupsTest, AReplacementTakesTheOldWindowsPlaceAtTheEnd) {
    addApp(50, "Notes");
    auto [editor, axEditor] = open(kEditor, kLeft);
    auto [browser, axBrowser] = open(kBrowser, kRight);
    auto [terminal, axTerminal] = open(kTerminal, Rect(100, 100, 300, 300));
    auto [mail, axMail] = open(kMail, Rect(400, 100, 300, 300));
    auto [notes, axNotes] = open(50, Rect(200, 500, 300, 300));
    struct Case {
        const char* what;
        AXWindowRef old, with;
        Numbers pair, other; // afterwards: the editor's old group, and the terminal's
    };
    const Numbers untouched{terminal->number, mail->number};
    // The odd cases follow from the same steps. Replacing a window by its own partner does not
    // list the partner twice, which leaves a group of one. An old window in no group changes
    // nothing. A window taken from another group ends up in both, as replace() does not remove it
    // there.
    const Case cases[] = {
        {"a window from outside", axEditor, axNotes, {browser->number, notes->number}, untouched},
        {"its own partner, which stays alone", axEditor, axBrowser, {browser->number}, untouched},
        {"an old window in no group", axNotes, axEditor, {editor->number, browser->number}, untouched},
        {"a member of another group, which keeps it",
         axEditor,
         axTerminal,
         {browser->number, terminal->number},
         untouched},
    };
    set("snapGroups", false); // replacing does not ask
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        groups().groups.clear();
        const auto pair = makeGroup({axEditor, axBrowser});
        const auto other = makeGroup({axTerminal, axMail});
        groups().replace(c.old, c.with);
        EXPECT_EQ(numbers(*pair), c.pair);
        EXPECT_EQ(numbers(*other), c.other);
        // Not even the group left with a single member is removed; dropping groups that no longer
        // hold is left to the calls that test them.
        EXPECT_THAT(groups().groups, ElementsAre(pair, other)) << "no group is dropped";
    }
    // The newcomer is watched and the new pairing counted.
    EXPECT_THAT(groups().observedProcesses(), testing::Contains(50));
    // The fallback to an empty object lets a missing setting fail as a count of 0 instead of an
    // exception. The pairing is stored under both orders of the two identifiers, and only the
    // first case brings these two windows together, hence exactly 1 for each.
    auto counts = desktop.defaults().object("pairCounts").value_or(nlohmann::json::object());
    EXPECT_EQ(counts.value("org.example.browser|org.example.notes", 0), 1);
    EXPECT_EQ(counts.value("org.example.notes|org.example.browser", 0), 1);
}

// Two of the three members belong to the editor's process, so three windows need only two
// observers.
TEST_F(SnapGroupsTest, MembersAreWatchedThroughOneObserverPerProcess) {
    auto [editor, axEditor] = open(kEditor, Rect(0, 25, 720, 437));
    auto [editor2, axEditor2] = open(kEditor, Rect(0, 462, 720, 438));
    auto [browser, axBrowser] = open(kBrowser, kRight);
    groups().autoGroup(axBrowser);
    ASSERT_EQ(groups().groups.size(), 1u);
    EXPECT_EQ(groups().groups.front()->members.size(), 3u);
    EXPECT_THAT(groups().observedProcesses(), ElementsAre(kEditor, kBrowser));
    // A process that is gone gets no observer; its window is simply unheard.
    groups().watch(AXWindow::make(platform::AXElement{platform::AXElement::Kind::window, 77, 9, 0}, 77));
    EXPECT_THAT(groups().observedProcesses(), ElementsAre(kEditor, kBrowser));
    // Closing a member is heard: it leaves at once.
    desktop.destroyWindow(*editor2);
    advance(0);
    EXPECT_THAT(all(), ElementsAre(Numbers{browser->number, editor->number}));
}

TEST_F(SnapGroupsTest, AProcessThatEndsLeavesNoObserverBehind) {
    groups().start();
    auto [editor, axEditor] = open(kEditor, kLeft);
    auto [browser, axBrowser] = open(kBrowser, kRight);
    groups().autoGroup(axBrowser);
    ASSERT_THAT(groups().observedProcesses(), ElementsAre(kEditor, kBrowser));
    // The application is removed first and the notice posted by hand afterwards, so the store
    // learns of the end from the process number in the notice.
    desktop.removeApplication(kBrowser);
    desktop.workspaceCenter().post(platform::notification::kDidTerminateApplication,
                                   {{"pid", std::to_string(kBrowser)}});
    advance(0);
    EXPECT_THAT(groups().observedProcesses(), ElementsAre(kEditor));
    // Anything else in the notice changes nothing.
    for (const char* pid : {"", "x", "10x", "99999999999"})
        desktop.workspaceCenter().post(platform::notification::kDidTerminateApplication, {{"pid", pid}});
    // The process number arrives as text and must be a complete number: "10x" would pass as 10 if
    // reading stopped at the first bad character, and 99999999999 does not fit a 32-bit process
    // number.
    EXPECT_THAT(groups().observedProcesses(), ElementsAre(kEditor));
    groups().stop();
}

TEST_F(SnapGroupsTest, OverlapIsTheSharedAreaOverTheSmallerWindow) {
    struct Case {
        Rect a, b;
        double fraction;
    };
    // In the fifth case the windows share x 390 to 400, an area of 10 by 100. That is 1000 of the
    // small window's 2000, so 0.5, although it is a tiny part of the large one. A window without
    // area gives 0 instead of a division by zero.
    const Case cases[] = {
        {Rect(0, 0, 100, 100), Rect(200, 0, 100, 100), 0},  // apart
        {Rect(0, 0, 100, 100), Rect(100, 0, 100, 100), 0},  // edge to edge
        {Rect(0, 0, 100, 100), Rect(50, 0, 100, 100), 0.5}, // half of either
        {Rect(0, 0, 400, 400), Rect(10, 10, 50, 50), 1},    // the small one inside
        {Rect(0, 0, 400, 400), Rect(390, 0, 20, 100), 0.5}, // half of the small one
        {Rect(0, 0, 0, 100), Rect(0, 0, 100, 100), 0},      // no width
        {Rect(0, 0, 100, 100), Rect(10, 10, 50, 0), 0},     // no height
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(SnapGroups::overlapFraction(c.a, c.b), c.fraction) << c.a << " " << c.b;
        EXPECT_DOUBLE_EQ(SnapGroups::overlapFraction(c.b, c.a), c.fraction) << "either order";
    }
}

TEST_F(SnapGroupsTest, AnIntactGroupMovesToTheNextDisplayTogetherABrokenOneDoesNot) {
    desktop.screens().add(Rect(1440, 0, 1000, 900), Rect(1440, 0, 1000, 900));
    auto [editor, axEditor] = open(kEditor, Rect(100, 100, 400, 300));
    auto [browser, axBrowser] = open(kBrowser, Rect(700, 200, 400, 300));
    auto& wm = WindowManager::shared();
    wm.perform(WindowAction::leftHalf, axEditor);
    wm.perform(WindowAction::rightHalf, axBrowser);
    ASSERT_EQ(groups().groups.size(), 1u);
    // The displays differ in width, height and top edge, so carrying the frames over by a plain
    // shift would not give the expected result.
    const Rect first(0, 25, 1440, 875), second(1440, 0, 1000, 900); // visible frames
    const Rect editorThere = Geometry::map(kLeft, first, second), browserThere = Geometry::map(kRight, first, second);
    // Only the editor is named in the call. The browser follows because their group is intact, and
    // each frame is mapped from one visible area to the other separately.
    EXPECT_EQ(wm.perform(WindowAction::nextDisplay, axEditor), editorThere);
    EXPECT_EQ(editor->frame, editorThere);
    EXPECT_EQ(browser->frame, browserThere) << "carried along, still beside it";
    EXPECT_EQ(groups().groups.size(), 1u) << "still intact on the other display";

    // The windows still lie edge to edge, so being off screen is the only thing that breaks the
    // group. The editor then goes back alone, and the broken group is dropped on the way.
    browser->onScreen = false; // on another virtual desktop now
    wm.perform(WindowAction::previousDisplay, axEditor);
    EXPECT_EQ(editor->frame, Geometry::map(editorThere, second, first));
    EXPECT_EQ(browser->frame, browserThere) << "a group that no longer holds moves no one else";
    EXPECT_THAT(groups().groups, IsEmpty());
}

} // namespace
} // namespace halvorin
