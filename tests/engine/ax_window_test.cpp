// Reading and moving windows through Accessibility on the simulated desktop.
#include "engine/AXWindow.h"
#include "support/EngineFixture.h"

namespace halvorin {
namespace {

using platform::AXElement;
using platform::AXError;
using platform::RunningApplication;

// Each test stages applications and windows on the simulated desktop, wraps a simulated window in
// an AXWindow, and compares what the wrapper reads or writes with the simulated window's own
// state. The write log is kept per element, so writes to an application and to its window are
// checked separately.
class AXWindowTest : public test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        addStandardScreen();
    }
    // The wrapper is given only the element and the pid, so a change made to the simulated window
    // later has to reach the test through Accessibility reads.
    AXWindowRef wrap(const sim::Window& w) { return AXWindow::make(w.element(), w.pid); }
    // The result is dereferenced unchecked, so the pid must already have been added to the
    // desktop.
    RunningApplication info(std::int32_t pid) { return desktop.application(pid)->info; }
};

TEST_F(AXWindowTest, ReadsAreAbsentWhenTheyFailOrHaveTheWrongType) {
    addApp(10);
    auto& w = desktop.addWindow(10, Rect(10, 40, 500, 300));
    auto window = wrap(w);
    EXPECT_EQ(window->position(), (Point{10, 40}));
    EXPECT_EQ(window->size(), (Size{500, 300}));
    EXPECT_EQ(window->subrole(), "AXStandardWindow");
    EXPECT_EQ(window->windowNumber(), w.number);
    // Half a second is the limit for one message; the last test in this file measures the same 0.5
    // s on the virtual clock.
    EXPECT_EQ(window->element().messagingTimeout, 0.5f);

    // The same wrapper is read before and after the reads are broken, so the getters must ask the
    // element again and not return the values they found above.
    desktop.failRead(w.element(), "AXPosition", AXError::cannotComplete);
    // A value of the wrong type counts as missing and is not converted: a point is no size, 3.0 is
    // no subrole, and the string "yes" does not mean minimised.
    desktop.overrideRead(w.element(), "AXSize", platform::AXValue(Point{1, 2}));
    desktop.overrideRead(w.element(), "AXSubrole", platform::AXValue(3.0));
    desktop.overrideRead(w.element(), "AXMinimized", platform::AXValue(std::string("yes")));
    EXPECT_FALSE(window->position());
    EXPECT_FALSE(window->size());
    EXPECT_FALSE(window->subrole());
    EXPECT_FALSE(window->isMinimized());
    EXPECT_FALSE(window->readFrame());
}

TEST_F(AXWindowTest, WindowNumberIsAbsentForZeroOrAFailedCall) {
    addApp(10);
    auto& none = desktop.addWindow(10, Rect(0, 25, 100, 100));
    // Here the call succeeds but yields 0, which is treated as no number; the second window takes
    // the other path, where the call itself reports an error.
    none.number = 0;
    auto& failing = desktop.addWindow(10, Rect(0, 25, 100, 100));
    failing.numberError = AXError::failure;
    EXPECT_FALSE(wrap(none)->windowNumber());
    EXPECT_FALSE(wrap(failing)->windowNumber());
}

// Shows the two ways a frame is written. The whole-frame write is tried first; if the application
// refuses it, size, position and size again are written one by one. When the enhanced interface is
// on, it is switched off around the writes and then back on.
TEST_F(AXWindowTest, SetFrameWritesTheWholeFrameAtOnceAndRestoresEnhancedInterface) {
    struct Case {
        std::optional<bool> enhanced;
        bool frameWritable; // else the desktop has no whole-frame write
        std::vector<std::string> windowWrites;
        std::vector<std::string> appWrites;
    };
    const std::vector<std::string> one{"AXFrame"};
    // The refused AXFrame attempt is logged too, so it heads the list. Size comes both before and
    // after the position, which asks for it once more when the window is at its new place.
    const std::vector<std::string> three{"AXFrame", "AXSize", "AXPosition", "AXSize"};
    const Case cases[] = {
        {std::nullopt, true, one, {}},
        {false, true, one, {}},
        {true, true, one, {"AXEnhancedUserInterface", "AXEnhancedUserInterface"}},
        {std::nullopt, false, three, {}},
        {true, false, three, {"AXEnhancedUserInterface", "AXEnhancedUserInterface"}},
    };
    int pid = 10;
    for (const auto& c : cases) {
        auto& app = addApp(pid);
        app.enhancedUserInterface = c.enhanced;
        auto& w = desktop.addWindow(pid, Rect(0, 25, 400, 300));
        if (!c.frameWritable) desktop.failWrite(w.element(), "AXFrame", AXError::attributeUnsupported);
        // Dropping the earlier entries makes the exact comparisons below cover setFrame alone.
        desktop.accessibility().clearWriteLog();
        wrap(w)->setFrame(Rect(10, 35, 500, 200));
        EXPECT_EQ(desktop.accessibility().writeNames(w.element()), c.windowWrites);
        // The log gives names without values: two entries mean off and then on again, and the
        // check of the final value below confirms the restore. Where the attribute is false or
        // absent it must not be written at all.
        EXPECT_EQ(desktop.accessibility().writeNames(app.element()), c.appWrites);
        EXPECT_EQ(app.enhancedUserInterface, c.enhanced) << "ends as it started";
        EXPECT_EQ(w.frame, Rect(10, 35, 500, 200));
        // A new pid gives each case its own application and window, so no refusal or setting
        // carries over from the case before.
        ++pid;
    }
}

// A verified set writes the frame at once and compares the result with the request about 0.08 s
// later. Only a difference above 2 points leads to a second write.
TEST_F(AXWindowTest, VerifiedSetCorrectsOnceOnlyWhenMoreThanTwoPointsOff) {
    struct Case {
        double minWidth; // the window refuses widths below this
        bool expectCorrection;
    };
    // Asked for width 600: a minimum of 602 lands 2 points off, 602.5 lands 2.5 off.
    const Case cases[] = {{602, false}, {602.5, true}};
    int pid = 10;
    for (const auto& c : cases) {
        addApp(pid);
        auto& w = desktop.addWindow(pid, Rect(0, 25, 700, 500));
        // Only the width is limited. With 602.5 the window ends up 2.5 points too wide and gets a
        // correction; with 602 the difference is exactly 2, which is still accepted.
        w.minSize = {c.minWidth, 0};
        auto window = wrap(w);
        desktop.accessibility().clearWriteLog();
        window->setFrameVerified(Rect(0, 25, 600, 500));
        EXPECT_EQ(desktop.accessibility().writeNames(w.element()).size(), 1u);
        // The two steps bracket the check: at 0.079 s nothing more has been written, and by 0.081
        // s the correction must be there if one is due.
        advance(0.079);
        EXPECT_EQ(desktop.accessibility().writeNames(w.element()).size(), 1u);
        advance(0.002);
        EXPECT_EQ(desktop.accessibility().writeNames(w.element()).size(), c.expectCorrection ? 2u : 1u)
            << "min width " << c.minWidth;
        // The window refuses the corrected width as well and stays at 602.5, so a check that
        // scheduled itself again would show up as further writes during this second.
        advance(1);
        EXPECT_EQ(desktop.accessibility().writeNames(w.element()).size(), c.expectCorrection ? 2u : 1u)
            << "never more than one correction";
        ++pid;
    }
}

TEST_F(AXWindowTest, VerifiedSetSkipsTheCorrectionWhenTheWindowSettledMeanwhile) {
    addApp(10);
    auto& w = desktop.addWindow(10, Rect(0, 25, 700, 500));
    w.sizeSettleDelay = 0.05; // takes its size late, but before the check
    wrap(w)->setFrameVerified(Rect(0, 25, 600, 500));
    // The size arrives after 0.05 s and the check comes at about 0.08 s, so the check has to read
    // the frame anew. A verdict based on the frame right after the write would cause a needless
    // second write.
    advance(0.2);
    EXPECT_EQ(desktop.accessibility().writeNames(w.element()).size(), 1u);
    EXPECT_EQ(w.frame, Rect(0, 25, 600, 500));
}

TEST_F(AXWindowTest, ALaterPlacementWinsOverAPendingCorrection) {
    addApp(10);
    auto& w = desktop.addWindow(10, Rect(0, 25, 900, 500));
    // A minimum of 800 against a request for 600 leaves the window 200 points off, so a correction
    // is certain unless something cancels it.
    w.minSize = {800, 0};
    auto window = wrap(w);
    window->setFrameVerified(Rect(0, 25, 600, 500)); // refused: correction pending
    window->setPosition({100, 25});                  // a newer placement
    // This runs past the check at about 0.08 s. A correction still carried out then would move the
    // window back to x = 0, undoing the newer position.
    advance(0.1);
    EXPECT_EQ(w.frame.origin, (Point{100, 25}));
}

TEST_F(AXWindowTest, BringToFrontActivatesTheApplicationAndRaisesTheWindow) {
    auto& app = addApp(10);
    auto& back = desktop.addWindow(10, Rect(0, 25, 100, 100));
    // The second window starts in front of the first, so the stacking check below can only pass if
    // the raise takes effect.
    desktop.addWindow(10, Rect(0, 25, 100, 100));
    wrap(back)->bringToFront();
    EXPECT_EQ(desktop.accessibility().writeNames(app.element()), (std::vector<std::string>{"AXFrontmost"}));
    // AXMain must come before AXRaise. How these are ordered against the application's AXFrontmost
    // is not tested, because the two logs are read separately.
    EXPECT_EQ(desktop.accessibility().writeNames(back.element()), (std::vector<std::string>{"AXMain", "AXRaise"}));
    EXPECT_EQ(desktop.stackingOrder().front()->id, back.id);
}

TEST_F(AXWindowTest, FocusedPrefersAStandardUnminimisedWindow) {
    auto& app = addApp(10);
    auto& other = desktop.addWindow(10, Rect(0, 25, 400, 300), "other");
    auto& dialog = desktop.addWindow(10, Rect(50, 75, 200, 100), "dialog");
    dialog.subrole = "AXDialog";
    desktop.workspace().setFrontmost(10);

    // Both of the application's own pointers name the dialog, so the standard window has to be
    // found by looking further than them.
    app.focusedWindow = dialog.element();
    app.mainWindow = dialog.element();
    ASSERT_TRUE(AXWindow::focused());
    EXPECT_EQ(AXWindow::focused()->element(), other.element()) << "a dialog is passed over";

    // With the only standard window minimised, the dialog is better than nothing and is returned
    // after all.
    desktop.setMinimized(other, true);
    EXPECT_EQ(AXWindow::focused()->element(), dialog.element()) << "no standard window: the focused element";

    // With neither pointer set, the window list is the only source left.
    app.focusedWindow.reset();
    app.mainWindow.reset();
    desktop.setMinimized(other, false);
    EXPECT_EQ(AXWindow::focused()->element(), other.element()) << "found through the window list";

    // The search begins at the frontmost application, so without one there is no focused window
    // even though windows exist.
    desktop.workspace().setFrontmost(std::nullopt);
    EXPECT_FALSE(AXWindow::focused());
}

TEST_F(AXWindowTest, AtWalksUpFromTheHitElementWithinItsBudget) {
    addApp(10);
    auto& w = desktop.addWindow(10, Rect(0, 25, 800, 600));
    // The button covers x 10 to 60 and y 35 to 55, so the point (20, 40) hits it and not the bare
    // window.
    auto& button = desktop.addElement(w.element(), "AXButton", Rect(10, 35, 50, 20));
    auto window = AXWindow::at({20, 40});
    ASSERT_TRUE(window);
    EXPECT_EQ(window->element(), w.element()) << "through the button's AXWindow attribute";
    EXPECT_EQ(window->pid(), 10);

    // A chain of groups that never report their window: 24 steps up reach
    // the window, 25 do not.
    for (int depth : {23, 24}) {
        AXElement parent = w.element();
        sim::UIElement* leaf = nullptr;
        // The loop makes depth + 1 groups, each inside the one before. Depth 23 gives 24 groups,
        // so the 24th step from the leaf lands on the window; depth 24 gives 25 and is one step
        // too many.
        for (int i = 0; i <= depth; ++i) {
            leaf = &desktop.addElement(parent, "AXGroup", Rect(100, 100, 10, 10));
            // With this attribute cleared the short cut used for the button is gone, and the walk
            // must go from parent to parent.
            leaf->window = {};
            parent = leaf->element();
        }
        // The hit is scripted because both chains start at the window and share the same
        // rectangle, so the position alone would not say which leaf is meant.
        desktop.accessibility().scriptElementAtPosition(leaf->element());
        // The leaf is `depth` steps below the window's child list: depth + 1 to the window.
        bool reachable = depth + 1 <= 24;
        EXPECT_EQ(static_cast<bool>(AXWindow::at({105, 105})), reachable) << "depth " << depth;
    }
    (void)button;
    // The button still lies under this point, but a failed hit test yields no window.
    desktop.accessibility().scriptElementAtPosition(AXError::failure);
    EXPECT_FALSE(AXWindow::at({20, 40}));
}

TEST_F(AXWindowTest, WindowsOfAnApplicationThatRefusesAccessibilityIsEmpty) {
    auto& app = addApp(10);
    desktop.addWindow(10, Rect(0, 25, 100, 100));
    EXPECT_EQ(AXWindow::windows(info(10)).size(), 1u);
    // Nothing but this flag changes between the two calls, so the empty list comes from the
    // refusal, which callers see as having no windows.
    app.refusesAccessibility = true;
    EXPECT_TRUE(AXWindow::windows(info(10)).empty());
}

TEST_F(AXWindowTest, AllVisibleListsStandardWindowsInWindowServerOrder) {
    addApp(10, "First");
    addApp(20, "Second");
    // These references are used after more windows are added, so the desktop must keep existing
    // windows in place when it adds new ones.
    auto& a = desktop.addWindow(10, Rect(0, 25, 100, 100), "a");
    auto& b = desktop.addWindow(20, Rect(0, 25, 100, 100), "b");
    auto& c = desktop.addWindow(10, Rect(0, 25, 100, 100), "c"); // front-most
    auto ids = [] {
        std::vector<std::uint32_t> out;
        // The number is dereferenced unchecked, which relies on allVisible() leaving out windows
        // that have none.
        for (auto& w : AXWindow::allVisible()) out.push_back(*w->windowNumber());
        return out;
    };
    // The newest window is in front. The applications come out as 10, 20, 10, so the list follows
    // the stacking order and is not grouped by application.
    EXPECT_EQ(ids(), (std::vector<std::uint32_t>{c.number, b.number, a.number}));

    // Left out: minimised, full screen, dialogs, other layers, no number,
    // hidden and accessory applications, and the program itself.
    desktop.setMinimized(c, true);
    auto& full = desktop.addWindow(10, Rect(0, 0, 1440, 900));
    full.fullScreen = true;
    auto& dialog = desktop.addWindow(10, Rect(0, 25, 100, 100));
    dialog.subrole = "AXDialog";
    auto& floating = desktop.addWindow(10, Rect(0, 25, 100, 100));
    floating.layer = 3;
    auto& unnumbered = desktop.addWindow(10, Rect(0, 25, 100, 100));
    unnumbered.number = 0;
    auto& hidden = addApp(30, "Hidden");
    hidden.info.hidden = true;
    desktop.addWindow(30, Rect(0, 25, 100, 100));
    desktop.addApplication(40, "org.example.helper", "Helper", platform::ActivationPolicy::accessory);
    desktop.addWindow(40, Rect(0, 25, 100, 100));
    addApp(50, "Self");
    desktop.addWindow(50, Rect(0, 25, 100, 100));
    // Until this call the window of pid 50 is an ordinary one; it is left out only because its
    // application now counts as the program itself.
    desktop.workspace().setOwnPid(50);
    EXPECT_EQ(ids(), (std::vector<std::uint32_t>{b.number, a.number}));

    // Raising the oldest window reverses the result, which rules out an order based on creation.
    desktop.raise(a);
    EXPECT_EQ(ids(), (std::vector<std::uint32_t>{a.number, b.number}));
}

TEST_F(AXWindowTest, AnUnresponsiveApplicationCostsAtMostItsTimeoutPerMessage) {
    auto& app = addApp(10);
    auto& w = desktop.addWindow(10, Rect(0, 25, 100, 100));
    app.unresponsive = true;
    double before = desktop.mainQueue().now();
    EXPECT_FALSE(wrap(w)->position());
    // The virtual clock moves while the read waits, so one read of an unresponsive application
    // must cost one timeout of 0.5 s and no retry.
    EXPECT_NEAR(desktop.mainQueue().now() - before, 0.5, 1e-6);
}

} // namespace
} // namespace halvorin
