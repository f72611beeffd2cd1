// The element under a point and the parent chains above it.
#include <gtest/gtest.h>

#include "support/SimDesktopFixture.h"

#include <vector>

namespace halvorin::sim {
namespace {

using platform::AXElement;
using platform::AXError;
using platform::AXValue;
namespace ax = platform::ax;

// Asks the accessibility interface which element lies under a point and follows parent links up
// from it. Tests build apps, windows and nested elements on the simulated desktop, then query
// through hit() and attribute(), the way a client of the interface would. Which element answers
// depends on window order, layer and visibility, then on depth within the window. The objects
// returned by addWindow() and addElement() stay connected to the desktop, so changing a field on
// them changes later answers.
class SimElements : public test::SimDesktopFixture {
protected:
    // The system-wide root searches the windows of all apps; passing an application element
    // narrows the search to that app's windows.
    AXError hit(float x, float y, AXElement& out, AXElement root = platform::accessibility().systemWide()) {
        return platform::accessibility().elementAtPosition(root, x, y, out);
    }
    // Gives nullopt both when the attribute cannot be read and when its value is not an element,
    // so a caller cannot tell the two apart.
    std::optional<AXElement> attribute(const AXElement& element, std::string_view name) {
        AXValue value;
        if (platform::accessibility().copyAttributeValue(element, name, value) != AXError::success) return std::nullopt;
        if (const AXElement* e = std::get_if<AXElement>(&value)) return *e;
        return std::nullopt;
    }
};

TEST_F(SimElements, TheDeepestElementOfTheFrontmostWindowUnderThePointAnswers) {
    addApp(200);
    addApp(300);
    Window& back = desktop.addWindow(200, Rect(0, 25, 800, 600));
    Window& front = desktop.addWindow(300, Rect(100, 100, 400, 300));
    UIElement& toolbar = desktop.addElement(front.element(), "AXToolbar", Rect(100, 100, 400, 40));
    UIElement& button = desktop.addElement(toolbar.element(), "AXButton", Rect(110, 105, 30, 30));
    Window& minimised = desktop.addWindow(300, Rect(0, 25, 800, 600));
    // This window and the next cover the same area as the back window and were added after the
    // front one. If either were not skipped, it would answer for points meant for the windows
    // beneath.
    minimised.minimized = true;
    Window& elsewhere = desktop.addWindow(300, Rect(0, 25, 800, 600));
    elsewhere.onScreen = false;
    Window& floating = desktop.addWindow(200, Rect(700, 500, 100, 100));
    // It belongs to the same app as the back window and lies wholly inside its frame, so the layer
    // has to decide which of the two answers at (750, 550).
    floating.layer = platform::layer::kFloating;

    struct Case {
        const char* name;
        float x, y;
        AXElement expected;
    };
    // The points peel off one level at a time. (120, 110) lies in button, toolbar and window, and
    // the deepest wins; (300, 110) is right of the button, which ends at x = 140; (300, 300) is
    // below the toolbar, which ends at y = 140; (20, 40) is left of the front window.
    const Case cases[] = {
        {"button in the toolbar", 120, 110, button.element()},
        {"toolbar beside the button", 300, 110, toolbar.element()},
        {"window body", 300, 300, front.element()},
        {"only the window behind", 20, 40, back.element()},
        {"a higher layer is in front", 750, 550, floating.element()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AXElement out;
        EXPECT_EQ(hit(c.x, c.y, out), AXError::success);
        EXPECT_EQ(out, c.expected);
    }

    AXElement out;
    // x = 1000 is beyond the right edge of every window, the widest of which end at 800.
    EXPECT_EQ(hit(1000, 800, out), AXError::noValue);
    // An application is asked only about its own windows.
    EXPECT_EQ(hit(120, 110, out, platform::accessibility().application(200)), AXError::success);
    EXPECT_EQ(out, back.element());
    // Raised, the window behind covers the other one, but not the floating layer.
    desktop.raise(back);
    EXPECT_EQ(hit(120, 110, out), AXError::success);
    EXPECT_EQ(out, back.element());
    EXPECT_EQ(hit(750, 550, out), AXError::success);
    EXPECT_EQ(out, floating.element());
}

TEST_F(SimElements, ParentChainsOfAnyLengthLeadBackToTheWindow) {
    addApp(200);
    Window& w = desktop.addWindow(200, Rect(0, 25, 800, 600));
    std::vector<AXElement> chain{w.element()};
    for (int i = 0; i < 30; ++i) {
        // Each group is a child of the one before and has the same frame, so the point (50, 50)
        // lies in all 30 and the search has to go down to the last.
        UIElement& e = desktop.addElement(chain.back(), "AXGroup", Rect(10, 35, 100, 100));
        e.window = {}; // only the parent chain knows the window
        chain.push_back(e.element());
    }

    AXElement element;
    ASSERT_EQ(hit(50, 50, element), AXError::success);
    EXPECT_EQ(element, chain.back());
    EXPECT_EQ(attribute(element, ax::kWindow), std::nullopt);
    int steps = 0;
    while (auto parent = attribute(element, ax::kParent)) {
        // The window's parent is the application. Without this stop the loop would go on to it,
        // count a 31st step and no longer end on the window.
        if (parent->kind == AXElement::Kind::application) break;
        element = *parent;
        ++steps;
    }
    EXPECT_EQ(element, w.element());
    EXPECT_EQ(steps, 30);
    EXPECT_EQ(attribute(w.element(), ax::kParent), platform::accessibility().application(200));

    // By default an element reports its window directly.
    UIElement& button = desktop.addElement(chain[5], "AXButton", Rect(500, 500, 20, 20));
    // The button lies outside the frame of its parent, which ends at x = 110, and is still found:
    // the search does not rule out a child because the point misses its parent.
    ASSERT_EQ(hit(505, 505, element), AXError::success);
    EXPECT_EQ(element, button.element());
    EXPECT_EQ(attribute(element, ax::kWindow), w.element());
    std::int32_t pid = 0;
    EXPECT_EQ(platform::accessibility().pid(element, pid), AXError::success);
    EXPECT_EQ(pid, 200);
    // Set on the element itself, after a successful query, so the same call with the same element
    // now fails.
    button.pidError = AXError::failure;
    EXPECT_EQ(platform::accessibility().pid(element, pid), AXError::failure);
}

TEST_F(SimElements, AScriptedAnswerReplacesTheHitTest) {
    addApp(200);
    Window& w = desktop.addWindow(200, Rect(0, 25, 800, 600));
    // Placed at x = 2000, far from the point (10, 30) asked about below. If it answers, the answer
    // can only have come from the script.
    Window& other = desktop.addWindow(200, Rect(2000, 25, 800, 600));
    auto& access = desktop.accessibility();
    AXElement out;

    access.scriptElementAtPosition(other.element());
    EXPECT_EQ(hit(10, 30, out), AXError::success);
    EXPECT_EQ(out, other.element());

    access.scriptElementAtPosition(AXError::cannotComplete);
    EXPECT_EQ(hit(10, 30, out), AXError::cannotComplete);

    // Until it is cleared a script keeps answering, value or error alike; afterwards the point is
    // looked up again and finds the window really there.
    access.clearElementAtPositionScript();
    EXPECT_EQ(hit(10, 30, out), AXError::success);
    EXPECT_EQ(out, w.element());
}

} // namespace
} // namespace halvorin::sim
