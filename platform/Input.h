// Input from the whole desktop: monitors that watch mouse and keyboard
// events going to any window, taps that may swallow them, and the pointer.
#pragma once

#include "core/Rect.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace halvorin::platform {

// Event types, numbered as the event masks use them.
enum class EventType : std::uint8_t {
    leftMouseDown = 1,
    leftMouseUp = 2,
    rightMouseDown = 3,
    rightMouseUp = 4,
    mouseMoved = 5,
    leftMouseDragged = 6,
    rightMouseDragged = 7,
    keyDown = 10,
    keyUp = 11,
    flagsChanged = 12,
    scrollWheel = 22,
    otherMouseDown = 25, // the middle button and any beyond the first three
};

using EventMask = std::uint64_t;
constexpr EventMask maskOf(EventType type) { return EventMask{1} << static_cast<unsigned>(type); }

// Modifier flags as events carry them.
namespace modifierFlag {
inline constexpr std::uint64_t kCapsLock = 0x10000;
inline constexpr std::uint64_t kShift = 0x20000;
inline constexpr std::uint64_t kControl = 0x40000;
inline constexpr std::uint64_t kOption = 0x80000;
inline constexpr std::uint64_t kCommand = 0x100000;
inline constexpr std::uint64_t kDeviceIndependentMask = 0xFFFF0000;
} // namespace modifierFlag

struct InputEvent {
    EventType type = EventType::mouseMoved;
    // Seconds on the main queue's monotonic clock: when the desktop says the
    // event happened where it tells, else when it reached us. Timings that
    // must not stretch with our own latency (a double tap) read these.
    double timestamp = 0;
    Point location; // the pointer, AppKit coordinates
    std::uint64_t modifierFlags = 0;
    // Keys: the key code in the program's key-code table, and the text typed.
    std::uint16_t keyCode = 0;
    std::string characters;
    std::string charactersIgnoringModifiers;
    bool isRepeat = false;
};

using MonitorToken = std::uint64_t;

class Input {
public:
    using Handler = std::function<void(const InputEvent&)>;
    // Returns true to swallow the event: it then reaches no other window.
    using TapHandler = std::function<bool(const InputEvent&)>;
    virtual ~Input() = default;

    // Events delivered to other programs' windows (not to our own panels).
    // Key downs are announced without saying which key went down, and only
    // for keys that are not modifiers: modifiers come as flagsChanged.
    virtual MonitorToken addGlobalMonitor(EventMask mask, Handler handler) = 0;
    // Events delivered to our own windows, which global monitors do not
    // hear: keyboard events (flagsChanged, keyDown) while one of our windows
    // is active or a key tap of ours holds the keyboard, pointer events over
    // our own windows. Removed with removeMonitor.
    virtual MonitorToken addLocalMonitor(EventMask mask, Handler handler) = 0;
    // Hover: mouseMoved events while the pointer moves with no button held,
    // at most once per `interval` seconds and once more where it comes to
    // rest. A hover feature needs no more, and the program then wakes no
    // more often than that while the pointer merely moves. Removed with
    // removeMonitor.
    virtual MonitorToken addHoverMonitor(double interval, Handler handler) = 0;
    virtual void removeMonitor(MonitorToken token) = 0;

    // Key presses for the whole desktop, before any window sees them;
    // nothing when the desktop refuses (the keyboard is held elsewhere).
    virtual std::optional<MonitorToken> addKeyTap(TapHandler handler) = 0;
    virtual void removeTap(MonitorToken token) = 0;

    // A key press that reached one of our own windows, from the desktop's
    // own key code and modifier state: in the program's key codes, the
    // physical key as hot keys register it. Nothing where the desktop cannot
    // tell.
    virtual std::optional<InputEvent> keyFromNative(std::uint32_t nativeKeyCode, std::uint32_t nativeModifiers) {
        (void)nativeKeyCode;
        (void)nativeModifiers;
        return std::nullopt;
    }

    // The pointer now, AppKit coordinates.
    virtual Point mouseLocation() = 0;
    // The modifier keys held now.
    virtual std::uint64_t modifierFlags() = 0;
};

// Where a desktop offers no input monitoring: nothing is ever delivered.
class NoInput final : public Input {
public:
    MonitorToken addGlobalMonitor(EventMask, Handler) override { return ++m_next; }
    MonitorToken addLocalMonitor(EventMask, Handler) override { return ++m_next; }
    MonitorToken addHoverMonitor(double, Handler) override { return ++m_next; }
    void removeMonitor(MonitorToken) override {}
    std::optional<MonitorToken> addKeyTap(TapHandler) override { return std::nullopt; }
    void removeTap(MonitorToken) override {}
    Point mouseLocation() override { return {}; }
    std::uint64_t modifierFlags() override { return 0; }

private:
    MonitorToken m_next = 0;
};

} // namespace halvorin::platform
