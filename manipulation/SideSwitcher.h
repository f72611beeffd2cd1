// Switching what fills a side without a menu or a hot key: a double tap of
// Control, and the "Switch" pill over the top of a tiled window.
#pragma once

#include "core/Rect.h"
#include "core/WeakSelf.h"
#include "engine/AXWindow.h"
#include "manipulation/HoverPanel.h"
#include "manipulation/InputComponent.h"
#include "manipulation/OverlayViews.h"
#include "platform/Input.h"
#include "platform/MainQueue.h"
#include "platform/Panel.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace halvorin {

// Recognises two taps of Control pressed on its own: each released within
// kLongestHold of its press, the second release within kLongestGap of the
// first. Any other modifier, key, button or scroll in between starts over.
// It only watches: Control still reaches every program as before.
class DoubleTapControl final : public InputComponent {
public:
    static constexpr double kLongestHold = 0.3;
    static constexpr double kLongestGap = 0.4;
    // The modifier flags that count: the device-independent ones without
    // Caps Lock, the numeric pad and Function, so a double tap works with
    // Caps Lock on.
    static constexpr std::uint64_t kCountedFlags = 0xFF5E0000;
    // Left, right and other mouse downs, key downs and the scroll wheel
    // (0x240040A): any of them between two taps breaks the pair.
    static constexpr platform::EventMask kResetMask = platform::maskOf(platform::EventType::leftMouseDown) |
                                                      platform::maskOf(platform::EventType::rightMouseDown) |
                                                      platform::maskOf(platform::EventType::otherMouseDown) |
                                                      platform::maskOf(platform::EventType::keyDown) |
                                                      platform::maskOf(platform::EventType::scrollWheel);

    DoubleTapControl();
    ~DoubleTapControl() override;
    DoubleTapControl(const DoubleTapControl&) = delete;
    DoubleTapControl& operator=(const DoubleTapControl&) = delete;

    // Watches modifier changes everywhere (our own windows included, so a
    // double tap also reaches an open picker) and the resets elsewhere; with
    // monitors held already, does nothing.
    void start() override;
    // Releases the monitors and forgets any tap in progress.
    void stop() override;
    bool isRunning() const override { return !m_monitors.empty(); }

    // Run on the main thread for each double tap.
    std::function<void()> onDoubleTap;

    // One modifier change.
    void flagsChanged(const platform::InputEvent& event);

    // The timing as it stands, for inspection.
    std::optional<double> pressedAt() const { return m_pressedAt; }
    std::optional<double> lastTapAt() const { return m_lastTapAt; }

private:
    void reset();

    MonitorSet m_monitors;
    std::optional<double> m_pressedAt; // the press of Control being timed
    std::optional<double> m_lastTapAt; // the release that ended the first tap
    WeakSelf<DoubleTapControl> m_self;
};

// A window under the pointer as the window list has it.
struct TopWindow {
    std::uint32_t id = 0; // the window server's number
    std::int32_t pid = 0;
    Rect frame; // Accessibility coordinates
    friend bool operator==(const TopWindow&, const TopWindow&) = default;
};

// The "Switch" pill: shown at the top centre of a tiled or grouped window
// while the pointer hovers the window's top band; a click on it (which
// leaves the window its focus) hands the window to `onClick`, a press that
// moves hands the drag to the desktop's move of the window.
class SwitchButton final : public InputComponent {
public:
    static constexpr double kWidth = 104;
    static constexpr double kHeight = 28;
    // The pill's top edge sits this far below the window's.
    static constexpr double kTopInset = 3;
    // How far below a window's top edge the pointer shows the pill.
    static constexpr double kBand = 30;
    // The pill stays while the pointer is within this distance of it.
    static constexpr double kKeepMargin = 6;
    static constexpr double kHideDelay = 0.35;
    static constexpr double kFadeInDuration = 0.16;
    static constexpr double kSlideFromBelow = 6;
    static constexpr double kFadeOutDuration = 0.12;
    // At most one hover check per interval, and only once the pointer has
    // moved this far (horizontal plus vertical distance) since the last.
    static constexpr double kCheckInterval = 0.06;
    static constexpr double kLeastMove = 2;
    // A window on another layer this large (a share of a display's area) is
    // an overlay that the search looks through.
    static constexpr double kOverlayShare = 0.9;
    // Clicks and drags elsewhere hide the pill.
    static constexpr platform::EventMask kEventMask = platform::maskOf(platform::EventType::leftMouseDown) |
                                                      platform::maskOf(platform::EventType::rightMouseDown) |
                                                      platform::maskOf(platform::EventType::leftMouseDragged);

    // Makes the panel and its view once; nothing is watched until start().
    SwitchButton();
    ~SwitchButton() override;
    SwitchButton(const SwitchButton&) = delete;
    SwitchButton& operator=(const SwitchButton&) = delete;

    // Takes the hover and click monitors; with them held, does nothing.
    void start() override;
    // Releases them and hides the pill at once.
    void stop() override;
    bool isRunning() const override { return m_hover.isRunning(); }

    // Run with the window under the pill when the pill is pressed.
    std::function<void(const AXWindowRef&)> onClick;

    // The front-most normal window of another process under a point in
    // Accessibility coordinates, from the cached window list. A window on
    // another layer is looked through when it covers most of a display (a
    // screen-sized overlay), and otherwise hides what lies beneath it.
    static std::optional<TopWindow> topWindow(Point p);

    // The pill was pressed (a click or an assistive technology's press).
    void clicked();
    // A press on the pill moved away with the button down: the window
    // beneath moves with the pointer as if dragged by its title bar.
    void dragged();

    // For inspection.
    platform::Panel& panel() { return m_hover.panel(); }
    const std::optional<TopWindow>& current() const { return m_current; }
    bool hidePending() const { return m_hover.hidePending(); }
    const std::shared_ptr<platform::View>& view() const { return m_view; }

private:
    // Shows the pill over the tiled or grouped window whose top band holds
    // p; false when there is none.
    bool follow(Point p);
    void show(const Rect& windowFrame);
    // The window the pill was shown for, while it exists.
    AXWindowRef windowUnderPill() const;

    HoverPanel m_hover;
    std::shared_ptr<platform::View> m_view;
    std::optional<TopWindow> m_current;
    WeakSelf<SwitchButton> m_self;
};

} // namespace halvorin
