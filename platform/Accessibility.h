// Accessibility: typed attribute reads and writes on other applications'
// windows, the element under a point, window numbers, observers and trust.
#pragma once

#include "core/Rect.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace halvorin::platform {

enum class AXError {
    success,
    failure,
    illegalArgument,
    invalidUIElement, // the element is gone (window closed, process ended)
    cannotComplete,   // the application did not answer within the timeout
    attributeUnsupported,
    actionUnsupported,
    noValue,
    apiDisabled, // not trusted
    notImplemented,
};

// A handle on one Accessibility element. Elements are plain values: two
// handles on the same element compare equal whatever their timeouts.
struct AXElement {
    enum class Kind : std::uint8_t { invalid, systemWide, application, window, other };

    Kind kind = Kind::invalid;
    std::int32_t pid = 0;
    std::uint64_t id = 0; // backend-defined identity within (kind, pid)
    // Seconds a message to this element may take before it fails with
    // cannotComplete; 0 means the system's default.
    float messagingTimeout = 0;

    bool isValid() const { return kind != Kind::invalid; }
    friend bool operator==(const AXElement& a, const AXElement& b) {
        return a.kind == b.kind && a.pid == b.pid && a.id == b.id;
    }
};

// The value types an attribute can carry. Numbers are doubles.
using AXValue = std::variant<bool, double, std::string, Point, Size, Rect, AXElement, std::vector<AXElement>>;

// Names of the attributes, actions and notifications the program uses.
namespace ax {
inline constexpr std::string_view kPosition = "AXPosition";
inline constexpr std::string_view kSize = "AXSize";
// Position and size together (a Rect): one write places the window in one
// visible step where the desktop can; elsewhere the write is unsupported.
inline constexpr std::string_view kFrame = "AXFrame";
inline constexpr std::string_view kRole = "AXRole";
inline constexpr std::string_view kSubrole = "AXSubrole";
inline constexpr std::string_view kTitle = "AXTitle";
inline constexpr std::string_view kMinimized = "AXMinimized";
inline constexpr std::string_view kFullScreen = "AXFullScreen";
inline constexpr std::string_view kMain = "AXMain";
inline constexpr std::string_view kFrontmost = "AXFrontmost";
inline constexpr std::string_view kWindows = "AXWindows";
inline constexpr std::string_view kWindow = "AXWindow";
inline constexpr std::string_view kParent = "AXParent";
inline constexpr std::string_view kFocusedWindow = "AXFocusedWindow";
inline constexpr std::string_view kMainWindow = "AXMainWindow";
inline constexpr std::string_view kEnhancedUserInterface = "AXEnhancedUserInterface";

inline constexpr std::string_view kRoleWindow = "AXWindow";
inline constexpr std::string_view kStandardWindow = "AXStandardWindow";
inline constexpr std::string_view kDialog = "AXDialog";

inline constexpr std::string_view kRaise = "AXRaise";

inline constexpr std::string_view kWindowMiniaturized = "AXWindowMiniaturized";
inline constexpr std::string_view kWindowDeminiaturized = "AXWindowDeminiaturized";
inline constexpr std::string_view kUIElementDestroyed = "AXUIElementDestroyed";
} // namespace ax

// Delivers Accessibility notifications of one process on the main thread.
class AXObserver {
public:
    using Callback = std::function<void(const AXElement& element, const std::string& notification)>;
    virtual ~AXObserver() = default;
    virtual AXError addNotification(const AXElement& element, std::string_view notification) = 0;
    virtual AXError removeNotification(const AXElement& element, std::string_view notification) = 0;
};

class Accessibility {
public:
    virtual ~Accessibility() = default;

    // Whether the program may read and move other applications' windows.
    // With prompt true and no trust, the user is told what is missing.
    virtual bool isProcessTrusted(bool prompt) = 0;

    virtual AXElement systemWide() = 0;
    virtual AXElement application(std::int32_t pid) = 0;

    // On failure `out` is left unchanged.
    virtual AXError copyAttributeValue(const AXElement& element, std::string_view attribute, AXValue& out) = 0;
    virtual AXError setAttributeValue(const AXElement& element, std::string_view attribute, const AXValue& value) = 0;
    // Like setAttributeValue, but returns as soon as the request is on its
    // way, without waiting for the window to take the value: for the steps
    // of an animation, which the next step follows anyway. A read right
    // after may still see the old value.
    virtual AXError postAttributeValue(const AXElement& element, std::string_view attribute, const AXValue& value) {
        return setAttributeValue(element, attribute, value);
    }
    // Gives a window that the user is dragging by its title bar (a move the
    // desktop itself runs) a new frame that stays for the rest of the drag,
    // the pointer keeping hold of the window where it is; cannotComplete
    // when the frame was written but the desktop no longer moves the
    // window with the pointer. A desktop that may have ended its move
    // without a word answers success: resumeDesktopDrag tells later. The
    // default writes the size, then the position.
    virtual AXError setFrameDuringDrag(const AXElement& window, const Rect& frame) {
        AXError size = setAttributeValue(window, ax::kSize, AXValue(frame.size));
        AXError position = setAttributeValue(window, ax::kPosition, AXValue(frame.origin));
        return size == AXError::success ? position : size;
    }
    // Hands the pointer, its button held, to the desktop's own move of
    // `window`, as a press on its title bar would: the window follows the
    // pointer until the button is let go. The default cannot.
    virtual AXError beginDesktopDrag(const AXElement& window) {
        (void)window;
        return AXError::actionUnsupported;
    }
    // After setFrameDuringDrag gave the window `handedOver`, once the
    // pointer has moved on: where the window is still there, the desktop
    // ended its move without letting go of the pointer; the window goes
    // back under the pointer at `grab` (the pointer less the window's
    // origin at the hand-over) and the desktop's move starts again.
    // cannotComplete when nobody moves the window with the pointer then.
    // The default has no move of the desktop's own to resume.
    virtual AXError resumeDesktopDrag(const AXElement& window, const Rect& handedOver, Point grab) {
        (void)window;
        (void)handedOver;
        (void)grab;
        return AXError::success;
    }
    virtual AXError isAttributeSettable(const AXElement& element, std::string_view attribute, bool& settable) = 0;
    virtual AXError performAction(const AXElement& element, std::string_view action) = 0;

    // The deepest element at a point in Accessibility coordinates, asked of
    // the system-wide element or of an application element.
    virtual AXError elementAtPosition(const AXElement& root, float x, float y, AXElement& out) = 0;
    virtual AXError pid(const AXElement& element, std::int32_t& out) = 0;
    // The window server's number of a window element; 0 or a failure means none.
    virtual AXError windowNumber(const AXElement& element, std::uint32_t& out) = 0;

    virtual std::unique_ptr<AXObserver> createObserver(std::int32_t pid, AXObserver::Callback callback) = 0;

    // While held (calls nest), what is read of a window may be answered
    // again from what this command already read of it, until the window is
    // written to or the desktop reports any change: a command then pays
    // for its reads of a window once. Released, every read is fresh. Hold
    // only around one command's synchronous work, never across waits.
    virtual void holdReads() {}
    virtual void releaseReads() {}

    static void setMessagingTimeout(AXElement& element, float seconds) { element.messagingTimeout = seconds; }
};

// Holds the reads of an Accessibility for the scope it lives in.
class HeldReads {
public:
    explicit HeldReads(Accessibility& accessibility) : m_accessibility(accessibility) { m_accessibility.holdReads(); }
    ~HeldReads() { m_accessibility.releaseReads(); }
    HeldReads(const HeldReads&) = delete;
    HeldReads& operator=(const HeldReads&) = delete;

private:
    Accessibility& m_accessibility;
};

} // namespace halvorin::platform
