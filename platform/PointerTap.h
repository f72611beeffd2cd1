// A tap on pointer presses made with one exact combination of modifier keys:
// the program looks at each such press before any window does and either
// takes the whole gesture or lets the press go on as if nobody had looked.
#pragma once

#include "platform/Input.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace halvorin::platform {

class PointerTap {
public:
    // Called with a press (leftMouseDown or rightMouseDown) at once, while
    // the pointer waits for the answer: true takes the gesture, false lets
    // the press through to the windows under the pointer and the window
    // manager. A taken gesture's later events (either button's drags, presses
    // and releases, until no button is held) reach the handler too, and no
    // window sees any of them; the handler's answer to those is ignored.
    // Locations are AppKit coordinates, timestamps the main queue's clock.
    using Handler = std::function<bool(const InputEvent&)>;

    virtual ~PointerTap() = default;

    // Taps left and right presses made with exactly `modifiers` held (from
    // modifierFlag: Shift, Control, Option, Command; Caps Lock and NumLock
    // never matter). Presses with other modifiers never reach the handler.
    // Nothing when another program holds the combination, or a tap exists.
    virtual std::optional<MonitorToken> addButtonTap(std::uint64_t modifiers, Handler handler) = 0;
    // Unknown tokens are ignored. A gesture the tap holds ends with it: its
    // remaining events go to the windows.
    virtual void removeButtonTap(MonitorToken token) = 0;
    // Whether a gesture taken by a tap is going on. Its events are not
    // reported to global monitors meanwhile.
    virtual bool holdsGesture() const = 0;
};

// Where a desktop cannot tap the pointer: every tap is refused.
class NoPointerTap final : public PointerTap {
public:
    std::optional<MonitorToken> addButtonTap(std::uint64_t, Handler) override { return std::nullopt; }
    void removeButtonTap(MonitorToken) override {}
    bool holdsGesture() const override { return false; }
};

} // namespace halvorin::platform
