// The simulated desktop's applications, windows and inner elements, with their staged misbehaviour.
#pragma once

#include "core/Rect.h"
#include "platform/Accessibility.h"
#include "platform/Workspace.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>

namespace halvorin::sim {

// What a message costs when its element's messaging timeout is 0 and the
// application does not answer: the system's default timeout.
inline constexpr double kDefaultMessagingTimeout = 6.0;

// How one attribute of one element misbehaves. Unset fields behave normally.
struct AttributeOverride {
    std::optional<platform::AXError> readError;  // reads fail with this
    std::optional<platform::AXValue> readValue;  // reads give this (a wrong type, say)
    std::optional<platform::AXError> writeError; // writes fail with this and change nothing
};
using AttributeOverrides = std::map<std::string, AttributeOverride, std::less<>>;

struct Application {
    platform::RunningApplication info;
    // "AXEnhancedUserInterface": absent (the read fails), false or true.
    std::optional<bool> enhancedUserInterface;
    // The application refuses Accessibility: reading its "AXWindows" fails.
    bool refusesAccessibility = false;
    // The application does not answer: every message to its elements fails
    // with cannotComplete after the element's messaging timeout.
    bool unresponsive = false;
    // "AXFocusedWindow" and "AXMainWindow"; any element, or none (noValue).
    std::optional<platform::AXElement> focusedWindow;
    std::optional<platform::AXElement> mainWindow;
    AttributeOverrides overrides;

    platform::AXElement element() const;
};

// What windows and the elements inside them have in common.
struct ElementState {
    std::uint64_t id = 0; // unique on the desktop; never reused
    std::int32_t pid = 0;
    std::string role;
    std::string subrole;
    std::string title;
    Rect frame; // Accessibility coordinates
    // pid() on this element fails with this.
    std::optional<platform::AXError> pidError;
    AttributeOverrides overrides;
};

struct Window : ElementState {
    // Docks and the desktop window (where a file manager draws the desktop's
    // icons) are no windows the user arranges: the element under a point
    // passes through them, the desktop window stays behind every other and
    // is not in the window list.
    enum class Type { normal, dock, desktop };
    Type type = Type::normal;
    // The window server's number; 0 means the window has none.
    std::uint32_t number = 0;
    // Asking for the number fails with this.
    std::optional<platform::AXError> numberError;
    bool minimized = false;
    bool fullScreen = false;
    // The frame a window had before it went full screen through
    // Accessibility, given back when it leaves.
    std::optional<Rect> frameBeforeFullScreen;
    // Shown on the current desktop; off-screen windows are not in the
    // window list and are never under the pointer.
    bool onScreen = true;
    std::int64_t layer = 0;

    // The sizes the application accepts: a size written is clamped to
    // [minSize, maxSize], then rounded down to whole increments above minSize.
    Size minSize{0, 0};
    Size maxSize{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    Size resizeIncrements{0, 0};
    bool positionSettable = true;
    bool sizeSettable = true;
    // The window server places the window on whole pixels: a position
    // written is rounded to the nearest.
    bool wholePixels = false;
    // A write that is accepted at once but takes effect this many virtual
    // seconds later; reads give the old value until then.
    double positionSettleDelay = 0;
    double sizeSettleDelay = 0;
    // Virtual seconds each write or action on the window takes.
    double writeCost = 0;

    // The desktop itself moves the window with the pointer (a title-bar
    // drag): each motion puts the window at the pointer less `grab`, at
    // `size`, the size it had when the drag began, so a size written
    // meanwhile is put back at the next motion, as window managers do. A
    // frame written through setFrameDuringDrag starts the drag again from
    // the new frame.
    struct DesktopDrag {
        Point grab; // the pointer less the window's origin, Accessibility coordinates
        Size size;
    };
    std::optional<DesktopDrag> desktopDrag;
    // Whether the desktop takes its move up again after a frame written
    // through setFrameDuringDrag; some window managers end it for good.
    bool desktopDragRestarts = true;
    // Whether the desktop ends its move for such a frame without a word:
    // setFrameDuringDrag answers as if it went on, and only
    // resumeDesktopDrag starts it again.
    bool desktopDragEndsQuietly = false;

    platform::AXElement element() const;
    // The size the window takes when asked for `requested`.
    Size acceptedSize(Size requested) const;
};

// An element inside a window: a button, a group, a text area.
struct UIElement : ElementState {
    std::uint64_t ownerWindow = 0; // the window it is drawn in (hit tests)
    platform::AXElement parent;    // "AXParent"; invalid: none
    platform::AXElement window;    // "AXWindow"; invalid: not reported

    platform::AXElement element() const;
};

} // namespace halvorin::sim
