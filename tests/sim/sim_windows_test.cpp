// Simulated windows through Accessibility: refused sizes, settling, silent apps, write log, observers, trust.
#include <gtest/gtest.h>

#include "support/SimDesktopFixture.h"

#include <limits>
#include <string>
#include <vector>

namespace halvorin::sim {
namespace {

using platform::AXElement;
using platform::AXError;
using platform::AXValue;
namespace ax = platform::ax;

// Exercises simulated windows the way a window manager would, by reading and writing Accessibility
// attributes, and compares the outcome with the window list and the windows' own fields. Tests
// stage limits, delays, costs and errors directly on windows, applications or the desktop, then go
// through the helpers or the platform interface. Writes, timeouts and notifications share one
// virtual clock and main queue, so what a test sees depends on how far it has advanced or run that
// queue. References to windows and applications end when those are destroyed, so tests copy the
// elements they need beforehand.
class SimWindows : public test::SimDesktopFixture {
protected:
    // Gives nothing both when the call fails and when the value has another type than T. A test
    // that must tell the two apart calls copyAttributeValue itself and checks the error.
    template <class T>
    std::optional<T> read(const AXElement& element, std::string_view attribute) {
        AXValue value;
        if (platform::accessibility().copyAttributeValue(element, attribute, value) != AXError::success)
            return std::nullopt;
        if (const T* typed = std::get_if<T>(&value)) return *typed;
        return std::nullopt;
    }
    AXError write(const AXElement& element, std::string_view attribute, AXValue value) {
        return platform::accessibility().setAttributeValue(element, attribute, value);
    }
    // Looks the window up by its number in the server's list, a second route to the frame that
    // bypasses Accessibility. A window that is not listed gives the null rectangle; a failed list
    // makes value() throw, which fails the test.
    Rect listedBounds(const Window& w) {
        // Kept in a named variable because a loop directly over value() of the temporary could
        // outlive the list it refers to.
        const auto list = platform::windowServer().onScreenWindows();
        for (const auto& info : list.value())
            if (info.number == w.number) return info.bounds.value_or(Rect::null());
        return Rect::null();
    }
};

// Stands for "no upper limit" in the size cases, and serves as the coordinate that is not finite
// in a refused write.
constexpr double kInf = std::numeric_limits<double>::infinity();

// One row of the size table: the window's limits, the size asked for and the size it should end up
// with. Increments of 0 mean that the size is not stepped.
struct SizeCase {
    const char* name;
    Size min;
    Size max;
    Size increments;
    Size requested;
    Size taken;
};

TEST_F(SimWindows, WindowsTakeTheSizeTheirLimitsAllow) {
    // Steps are counted from the minimum and rounded down. For 150 x 100 with steps of 7 and 13
    // from 100 x 50, seven steps give 149 and three give 89. A maximum is applied before the
    // stepping, so 140 allows five steps, 135, and not 140 itself. When the limits contradict each
    // other, the minimum wins.
    const SizeCase cases[] = {
        {"free", {0, 0}, {kInf, kInf}, {0, 0}, {700, 500}, {700, 500}},
        {"below the minimum", {800, 300}, {kInf, kInf}, {0, 0}, {700, 200}, {800, 300}},
        {"above the maximum", {0, 0}, {640, 480}, {0, 0}, {700, 500}, {640, 480}},
        {"increments count from the minimum", {100, 50}, {kInf, kInf}, {7, 13}, {150, 100}, {149, 89}},
        {"increments below a maximum", {100, 50}, {140, 90}, {7, 13}, {200, 200}, {135, 89}},
        {"a maximum under the minimum", {300, 300}, {200, 200}, {0, 0}, {250, 250}, {300, 300}},
    };
    addApp(200);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh window and the earlier ones stay open, so the list grows and
        // listedBounds() has to pick by number.
        Window& w = desktop.addWindow(200, Rect(10, 40, 400, 300));
        w.minSize = c.min;
        w.maxSize = c.max;
        w.resizeIncrements = c.increments;

        // The write reports success even when the window takes another size, so only reading back
        // shows what really happened.
        EXPECT_EQ(write(w.element(), ax::kSize, c.requested), AXError::success);

        EXPECT_EQ(read<Size>(w.element(), ax::kSize), c.taken);
        EXPECT_EQ(listedBounds(w), Rect(Point{10, 40}, c.taken));
    }
}

TEST_F(SimWindows, ASizeThatIsNotSettableStaysAndSaysSo) {
    addApp(200);
    Window& w = desktop.addWindow(200, Rect(10, 40, 400, 300));
    w.sizeSettable = false;

    // Starts as true so that the false below must have been written by the call.
    bool settable = true;
    EXPECT_EQ(platform::accessibility().isAttributeSettable(w.element(), ax::kSize, settable), AXError::success);
    EXPECT_FALSE(settable);
    EXPECT_EQ(platform::accessibility().isAttributeSettable(w.element(), ax::kPosition, settable), AXError::success);
    EXPECT_TRUE(settable);

    EXPECT_EQ(write(w.element(), ax::kSize, Size{800, 600}), AXError::attributeUnsupported);
    // The refusal concerns the size alone; the same window can still be moved.
    EXPECT_EQ(write(w.element(), ax::kPosition, Point{0, 25}), AXError::success);
    EXPECT_EQ(w.frame, Rect(0, 25, 400, 300));
    // Values of the wrong type or not finite are refused before they reach the window.
    EXPECT_EQ(write(w.element(), ax::kPosition, Size{1, 1}), AXError::illegalArgument);
    EXPECT_EQ(write(w.element(), ax::kPosition, Point{kInf, 0}), AXError::illegalArgument);
    // Still the frame from the accepted move, so neither refused value changed anything.
    EXPECT_EQ(w.frame, Rect(0, 25, 400, 300));
}

TEST_F(SimWindows, LateSettlingWritesTakeEffectAfterTheirDelay) {
    addApp(200);
    Window& w = desktop.addWindow(200, Rect(10, 40, 400, 300));
    w.sizeSettleDelay = 0.1;
    w.positionSettleDelay = 0.05;
    // Wider than the 450 requested below, so the settled width shows whether the limits still
    // apply to a delayed write.
    w.minSize = {500, 0};

    write(w.element(), ax::kSize, Size{450, 350});
    write(w.element(), ax::kPosition, Point{0, 25});
    // Both writes are only scheduled; until the clock moves, the window keeps its old frame.
    EXPECT_EQ(w.frame, Rect(10, 40, 400, 300));

    advance(0.05);
    // Position and size settle independently: at 0.05 s the move is done while the size is still
    // the old one.
    EXPECT_EQ(read<Point>(w.element(), ax::kPosition), (Point{0, 25}));
    EXPECT_EQ(read<Size>(w.element(), ax::kSize), (Size{400, 300}));

    advance(0.05);
    EXPECT_EQ(read<Size>(w.element(), ax::kSize), (Size{500, 350})); // limits applied as requested

    // A window closed before its write settles is simply gone.
    write(w.element(), ax::kSize, Size{600, 400});
    desktop.destroyWindow(w);
    // Runs far past the 0.1 s delay, so the pending size change falls due when its window no
    // longer exists.
    advance(1);
    EXPECT_EQ(desktop.stackingOrder().size(), 0u);
}

TEST_F(SimWindows, AnApplicationThatDoesNotAnswerCostsTheElementsTimeoutPerMessage) {
    Application& app = addApp(200);
    Window& w = desktop.addWindow(200, Rect(10, 40, 400, 300));
    app.unresponsive = true;
    // Two handles to the same window. The timeout belongs to the handle it was set on, so hasty
    // gives up after 0.5 s while patient keeps the default.
    AXElement patient = w.element();
    AXElement hasty = w.element();
    platform::Accessibility::setMessagingTimeout(hasty, 0.5);
    auto& queue = desktop.mainQueue();

    // One kind of request, the element it is sent to and the seconds of virtual time it should use
    // up before giving up.
    struct Message {
        const char* name;
        AXElement element;
        std::function<AXError(const AXElement&)> send;
        double cost;
    };
    auto readSize = [](const AXElement& e) {
        AXValue v;
        return platform::accessibility().copyAttributeValue(e, ax::kSize, v);
    };
    auto writePosition = [](const AXElement& e) {
        return platform::accessibility().setAttributeValue(e, ax::kPosition, Point{0, 0});
    };
    auto number = [](const AXElement& e) {
        std::uint32_t n = 0;
        return platform::accessibility().windowNumber(e, n);
    };
    // The point (50, 50) lies inside the window's frame, which spans 10 to 410 across and 40 to
    // 340 down, so the question ends at the silent application. The element asked is the
    // system-wide one, and it is that element's timeout that counts.
    auto hitTest = [](const AXElement& root) {
        AXElement out;
        return platform::accessibility().elementAtPosition(root, 50, 50, out);
    };
    AXElement systemWide = platform::accessibility().systemWide();
    platform::Accessibility::setMessagingTimeout(systemWide, 0.5);
    const Message messages[] = {
        {"read, 0.5 s timeout", hasty, readSize, 0.5},
        {"read, system default", patient, readSize, kDefaultMessagingTimeout},
        {"write", hasty, writePosition, 0.5},
        {"window number", hasty, number, 0.5},
        {"application element", app.element(), readSize, kDefaultMessagingTimeout},
        {"element under the point", systemWide, hitTest, 0.5},
    };
    for (const auto& m : messages) {
        SCOPED_TRACE(m.name);
        // Taken anew for each message, because every unanswered one moves the shared clock
        // forward.
        const double before = queue.now();
        EXPECT_EQ(m.send(m.element), AXError::cannotComplete);
        EXPECT_DOUBLE_EQ(queue.now() - before, m.cost);
    }
    // The timed-out write to (0, 0) did not land late either.
    EXPECT_EQ(w.frame, Rect(10, 40, 400, 300));

    // pid() asks nothing of the application.
    std::int32_t pid = 0;
    // The application is still unresponsive here, so an unchanged clock shows that the pid comes
    // from the element itself.
    const double before = queue.now();
    EXPECT_EQ(platform::accessibility().pid(hasty, pid), AXError::success);
    EXPECT_EQ(pid, 200);
    EXPECT_EQ(queue.now(), before);
}

TEST_F(SimWindows, TheWriteLogKeepsEveryWriteAndActionInOrderWithItsCost) {
    addApp(200);
    Window& w = desktop.addWindow(200, Rect(10, 40, 400, 300));
    Window& other = desktop.addWindow(200, Rect(500, 40, 400, 300));
    // Each write to this window advances the clock by 0.01 s; the other window keeps its default
    // and, as the times below show, adds nothing.
    w.writeCost = 0.01;
    desktop.failWrite(other.element(), ax::kPosition, AXError::cannotComplete);

    write(w.element(), ax::kSize, Size{720, 875});
    write(other.element(), ax::kPosition, Point{720, 25});
    write(w.element(), ax::kPosition, Point{0, 25});
    write(w.element(), ax::kSize, Size{720, 875});
    platform::accessibility().performAction(w.element(), ax::kRaise);

    // The other window was added later and so lay in front; the raise action brought this one
    // forward.
    EXPECT_EQ(platform::windowServer().onScreenWindows()->front().number, w.number); // raised
    EXPECT_EQ(desktop.accessibility().writeNames(w.element()),
              (std::vector<std::string>{"AXSize", "AXPosition", "AXSize", "AXRaise"}));
    const auto& log = desktop.accessibility().writeLog();
    // Five entries against four names above: the log covers all elements, while writeNames() picks
    // out those of one.
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[1].element, other.element());
    EXPECT_EQ(log[1].result, AXError::cannotComplete);
    // A failed write is logged with its error but leaves the window where it was.
    EXPECT_EQ(other.frame.origin, (Point{500, 40}));
    EXPECT_EQ(log[2].value, AXValue(Point{0, 25}));
    EXPECT_TRUE(log[4].isAction());
    // Each write to the slow window took 0.01 s of the clock.
    EXPECT_DOUBLE_EQ(log[2].time, 0.01);
    EXPECT_DOUBLE_EQ(log[4].time, 0.03);
    EXPECT_DOUBLE_EQ(desktop.mainQueue().now(), 0.04);

    desktop.accessibility().clearWriteLog();
    EXPECT_TRUE(desktop.accessibility().writeLog().empty());
}

TEST_F(SimWindows, StagedAttributesAnswerAsStaged) {
    Application& app = addApp(200);
    Window& w = desktop.addWindow(200, Rect(10, 40, 400, 300), "Report");
    w.subrole = std::string(ax::kDialog);
    Window& numberless = desktop.addWindow(200, Rect(10, 40, 400, 300));
    // Two different ways to have no number: here the call succeeds and reports 0, while the window
    // below makes the call itself fail.
    numberless.number = 0;
    Window& unnumbered = desktop.addWindow(200, Rect(10, 40, 400, 300));
    unnumbered.numberError = AXError::failure;
    desktop.failRead(w.element(), ax::kPosition, AXError::cannotComplete);
    // The attribute normally holds a bool. The override answers with a string, so a reader has to
    // check the type even when the call succeeds.
    desktop.overrideRead(w.element(), ax::kMinimized, std::string("yes"));
    desktop.overrideRead(app.element(), ax::kWindows, 3.0);

    AXValue value;
    // Called directly because the exact error matters here, and read() would turn it into an empty
    // result.
    EXPECT_EQ(platform::accessibility().copyAttributeValue(w.element(), ax::kPosition, value), AXError::cannotComplete);
    EXPECT_EQ(read<bool>(w.element(), ax::kMinimized), std::nullopt); // answers, with a string
    EXPECT_EQ(read<std::string>(w.element(), ax::kMinimized), "yes");
    EXPECT_EQ(read<std::string>(w.element(), ax::kSubrole), "AXDialog");
    EXPECT_EQ(read<std::string>(w.element(), ax::kTitle), "Report");
    EXPECT_EQ(read<double>(app.element(), ax::kWindows), 3.0);

    std::uint32_t number = 7;
    EXPECT_EQ(platform::accessibility().windowNumber(w.element(), number), AXError::success);
    EXPECT_GT(number, 0u);
    EXPECT_EQ(platform::accessibility().windowNumber(numberless.element(), number), AXError::success);
    // The previous call left a number above 0 in this variable, so the 0 was written by this call.
    EXPECT_EQ(number, 0u);
    EXPECT_EQ(platform::accessibility().windowNumber(unnumbered.element(), number), AXError::failure);
    EXPECT_NE(w.number, unnumbered.number);
}

TEST_F(SimWindows, ApplicationAttributesFollowTheDesktop) {
    Application& editor = addApp(200, "Editor");
    Application& viewer = addApp(300, "Viewer");
    // The application runs and is known to the desktop but does not answer Accessibility, so
    // reading its windows below gives nothing.
    viewer.refusesAccessibility = true;
    Window& back = desktop.addWindow(200, Rect(0, 25, 400, 300));
    Window& front = desktop.addWindow(200, Rect(0, 25, 400, 300));
    auto& ws = platform::workspace();

    // The newest window is focused and main; the application lists front to back.
    EXPECT_EQ(read<AXElement>(editor.element(), ax::kFocusedWindow), front.element());
    EXPECT_EQ(read<std::vector<AXElement>>(editor.element(), ax::kWindows),
              (std::vector<AXElement>{front.element(), back.element()}));
    EXPECT_EQ(read<std::vector<AXElement>>(viewer.element(), ax::kWindows), std::nullopt);

    // Writing AXMain makes a window main and focused; AXFrontmost activates.
    EXPECT_EQ(write(back.element(), ax::kMain, true), AXError::success);
    EXPECT_EQ(read<AXElement>(editor.element(), ax::kMainWindow), back.element());
    EXPECT_EQ(read<AXElement>(editor.element(), ax::kFocusedWindow), back.element());
    // Making a window main changes the focus inside its application only; the application does not
    // come to the front by it.
    EXPECT_EQ(ws.frontmostApplication(), std::nullopt);
    EXPECT_EQ(write(editor.element(), ax::kFrontmost, true), AXError::success);
    EXPECT_EQ(ws.frontmostApplication()->pid, 200);

    // The focus can be on something that is no window, or nowhere.
    UIElement& field = desktop.addElement(front.element(), "AXTextField", Rect(10, 60, 100, 20));
    editor.focusedWindow = field.element();
    // With no main window the attribute is still known, and reading it gives noValue, unlike the
    // unsupported attribute below.
    editor.mainWindow.reset();
    EXPECT_EQ(read<AXElement>(editor.element(), ax::kFocusedWindow), field.element());
    AXValue value;
    EXPECT_EQ(platform::accessibility().copyAttributeValue(editor.element(), ax::kMainWindow, value), AXError::noValue);

    // "AXEnhancedUserInterface": absent, then present and writable.
    EXPECT_EQ(write(editor.element(), ax::kEnhancedUserInterface, false), AXError::attributeUnsupported);
    EXPECT_EQ(read<bool>(editor.element(), ax::kEnhancedUserInterface), std::nullopt);
    editor.enhancedUserInterface = true;
    EXPECT_EQ(write(editor.element(), ax::kEnhancedUserInterface, false), AXError::success);
    EXPECT_EQ(read<bool>(editor.element(), ax::kEnhancedUserInterface), false);

    // A closed window and a quit application are invalid elements.
    const AXElement fieldElement = field.element(), backElement = back.element(), editorElement = editor.element();
    desktop.destroyWindow(front);
    // The text field was added under the closed window and becomes invalid along with it.
    EXPECT_EQ(platform::accessibility().copyAttributeValue(fieldElement, ax::kRole, value), AXError::invalidUIElement);
    desktop.removeApplication(200);
    // This window was not closed itself; it went with its application.
    EXPECT_EQ(platform::accessibility().copyAttributeValue(backElement, ax::kRole, value), AXError::invalidUIElement);
    EXPECT_EQ(platform::accessibility().copyAttributeValue(editorElement, ax::kRole, value), AXError::invalidUIElement);
    EXPECT_EQ(ws.frontmostApplication(), std::nullopt);
}

TEST_F(SimWindows, ObserversHearMinimiseRestoreAndCloseOnTheMainQueue) {
    addApp(200);
    Window& watched = desktop.addWindow(200, Rect(0, 25, 400, 300));
    Window& unwatched = desktop.addWindow(200, Rect(0, 25, 400, 300));
    Window& closing = desktop.addWindow(200, Rect(0, 25, 400, 300));
    std::vector<std::pair<AXElement, std::string>> heard;
    auto observer = platform::accessibility().createObserver(
        200, [&](const AXElement& e, const std::string& n) { heard.emplace_back(e, n); });
    ASSERT_NE(observer, nullptr);
    // No application has this pid, so there is nothing to observe and the result is null, not an
    // observer that stays silent.
    EXPECT_EQ(platform::accessibility().createObserver(999, [](const AXElement&, const std::string&) {}), nullptr);
    AXElement app = platform::accessibility().application(200);
    EXPECT_EQ(observer->addNotification(watched.element(), ax::kWindowMiniaturized), AXError::success);
    EXPECT_EQ(observer->addNotification(watched.element(), ax::kWindowDeminiaturized), AXError::success);
    // Registered on the application, this covers the closing of its windows. The callback still
    // receives the window's element, not the application's.
    EXPECT_EQ(observer->addNotification(app, ax::kUIElementDestroyed), AXError::success);

    desktop.setMinimized(watched, true);
    // No minimise registration exists for this window, so its change must not appear among the
    // events heard.
    desktop.setMinimized(unwatched, true);
    EXPECT_TRUE(heard.empty()); // nothing arrives synchronously
    desktop.mainQueue().runPending();
    write(watched.element(), ax::kMinimized, false); // through Accessibility too
    // Taken before the window is destroyed, because the expected event names an element whose
    // window is gone by then.
    const AXElement closed = closing.element();
    desktop.destroyWindow(closing);
    desktop.mainQueue().runPending();

    using Heard = std::vector<std::pair<AXElement, std::string>>;
    // The order follows the changes, across two runs of the queue: minimise in the first, restore
    // and close in the second.
    EXPECT_EQ(heard, (Heard{{watched.element(), "AXWindowMiniaturized"},
                            {watched.element(), "AXWindowDeminiaturized"},
                            {closed, "AXUIElementDestroyed"}}));

    // Removed registrations and destroyed observers hear nothing more, even
    // of what was already on its way.
    EXPECT_EQ(observer->removeNotification(watched.element(), ax::kWindowMiniaturized), AXError::success);
    desktop.setMinimized(watched, true);
    // The registration on the application still covers this close, so its notification is on the
    // way when the observer is destroyed, and it has to be dropped at delivery.
    desktop.destroyWindow(unwatched);
    observer.reset();
    desktop.mainQueue().runPending();
    EXPECT_EQ(heard.size(), 3u);
}

TEST_F(SimWindows, AnUntrustedProgramIsRefusedAndPromptsAreCounted) {
    addApp(200);
    Window& w = desktop.addWindow(200, Rect(0, 25, 400, 300));
    auto& access = desktop.accessibility();
    // Asking with a prompt counts nothing while the program is trusted.
    EXPECT_TRUE(platform::accessibility().isProcessTrusted(true));
    EXPECT_EQ(access.promptCount(), 0);

    access.setTrusted(false);
    EXPECT_FALSE(platform::accessibility().isProcessTrusted(false));
    EXPECT_FALSE(platform::accessibility().isProcessTrusted(true));
    EXPECT_FALSE(platform::accessibility().isProcessTrusted(true));
    // Of the three questions asked without trust, only the two that wanted a prompt are counted.
    EXPECT_EQ(access.promptCount(), 2);

    AXValue value;
    AXElement hit;
    EXPECT_EQ(platform::accessibility().copyAttributeValue(w.element(), ax::kSize, value), AXError::apiDisabled);
    EXPECT_EQ(write(w.element(), ax::kPosition, Point{0, 0}), AXError::apiDisabled);
    // The point (10, 30) lies inside the window, so it is the missing trust, and not an empty
    // spot, that gives the error.
    EXPECT_EQ(platform::accessibility().elementAtPosition(platform::accessibility().systemWide(), 10, 30, hit),
              AXError::apiDisabled);
    // The refused write left the window in place.
    EXPECT_EQ(w.frame.origin, (Point{0, 25}));
}

} // namespace
} // namespace halvorin::sim
