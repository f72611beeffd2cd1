// Control+Command drag: with both keys held, the left button moves the
// window under the pointer from anywhere inside it and the right button
// resizes it from the corner nearest the press. The window's application
// sees none of the gesture's mouse events; other clicks pass untouched.
#pragma once

#include "core/Rect.h"
#include "core/WeakSelf.h"
#include "engine/AXWindow.h"
#include "manipulation/InputComponent.h"
#include "platform/Input.h"
#include "platform/PointerTap.h"

#include <optional>

namespace halvorin {

class ModifierDrag final : public InputComponent {
public:
    // Exactly these keys at the press; Caps Lock and NumLock do not matter.
    static constexpr std::uint64_t kModifiers = platform::modifierFlag::kControl | platform::modifierFlag::kCommand;
    // The modifiers that tell combinations apart (Shift, Control, Option, Command).
    static constexpr std::uint64_t kModifierMask = 0x1E0000;
    // The smallest frame a resize gives.
    static constexpr double kMinWidth = 200;
    static constexpr double kMinHeight = 120;

    ModifierDrag();
    ~ModifierDrag() override;
    ModifierDrag(const ModifierDrag&) = delete;
    ModifierDrag& operator=(const ModifierDrag&) = delete;

    // Takes the pointer tap; with one held already, does nothing. Where the
    // desktop refuses it (another program holds the combination), the
    // component stays off until the next start.
    void start() override;
    // Gives the tap back and drops the window of a gesture under way.
    void stop() override;
    bool isRunning() const override { return m_tap.has_value(); }

    // One event of the tap: true swallows it.
    bool handle(const platform::InputEvent& event);

    // The frame a corner resize gives: the start frame with the corner
    // nearest the press moved by `d` (the pointer's travel) and the
    // opposite corner fixed, no smaller than the minimum, unrounded.
    static Rect resizedFrame(const Rect& start, Point d, bool fromLeft, bool fromTop);

    // The gesture, for inspection.
    const AXWindowRef& window() const { return m_window; }
    Point startMouse() const { return m_startMouse; }
    const Rect& startFrame() const { return m_startFrame; }
    bool resizing() const { return m_resizing; }
    bool fromLeft() const { return m_fromLeft; }
    bool fromTop() const { return m_fromTop; }

private:
    bool mouseDown(const platform::InputEvent& event, Point location);
    bool mouseDragged(Point location);

    std::optional<platform::MonitorToken> m_tap;
    AXWindowRef m_window;
    Point m_startMouse; // Accessibility coordinates
    Rect m_startFrame;  // Accessibility coordinates
    bool m_resizing = false;
    bool m_fromLeft = false;
    bool m_fromTop = false;

    // The tap the token came from, to give it back there.
    platform::PointerTap* m_pointerTap = nullptr;
    WeakSelf<ModifierDrag> m_self;
};

} // namespace halvorin
