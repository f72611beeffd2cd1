// Simulated input: global monitors and key taps that scripted events reach, and a pointer and modifier keys that tests
// set.
#pragma once

#include "platform/HoverThrottle.h"
#include "platform/Input.h"
#include "platform/MainQueue.h"

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace halvorin::sim {

class SimPointerTap;

class SimInput final : public platform::Input {
public:
    // Mouse events pass `pointerTap` (not owned), when given, before the monitors.
    explicit SimInput(platform::MainQueue& queue, SimPointerTap* pointerTap = nullptr);

    platform::MonitorToken addGlobalMonitor(platform::EventMask mask, Handler handler) override;
    platform::MonitorToken addLocalMonitor(platform::EventMask mask, Handler handler) override;
    // Hover monitors get mouseMoved through the same throttle as on the real
    // desktop: postMouse(mouseMoved) is a motion the desktop reports.
    platform::MonitorToken addHoverMonitor(double interval, Handler handler) override;
    // Unknown tokens are ignored.
    void removeMonitor(platform::MonitorToken token) override;
    // Refused while refuseKeyTaps(true) is staged.
    std::optional<platform::MonitorToken> addKeyTap(TapHandler handler) override;
    void removeTap(platform::MonitorToken token) override;

    Point mouseLocation() override { return m_mouse; }
    std::uint64_t modifierFlags() override { return m_flags; }

    // --- Staging.
    void setMouseLocation(Point p) { m_mouse = p; }
    void setModifierFlags(std::uint64_t flags) { m_flags = flags; }
    // The keyboard is held elsewhere: new key taps are refused.
    void refuseKeyTaps(bool refuse) { m_refuseTaps = refuse; }
    // One of our own windows is active: keyboard events go to the local
    // monitors, as they do while a key tap of ours holds the keyboard.
    void setOwnWindowActive(bool active) { m_ownWindowActive = active; }
    // The pointer is over one of our own windows: pointer events go to the
    // local monitors.
    void setPointerOverOwnWindow(bool over) { m_pointerOverOwn = over; }

    // Delivers an event at once, on the calling (main) thread, as the
    // desktop would. Key downs and ups reach the key taps first, oldest
    // first; a tap that swallows the event ends its delivery. The event
    // then reaches every monitor whose mask has its type, oldest first:
    // the local ones when it went to one of our windows (keyboard events
    // while our window is active or a key tap holds the keyboard, pointer
    // events over our windows), the global ones otherwise. Mouse events
    // pass the pointer tap first, which may swallow them. Monitors and
    // taps added or removed by a handler take effect from the next event (a
    // removed one is not called again). Returns whether a tap swallowed the
    // event.
    bool post(const platform::InputEvent& event);
    // A mouse event at `location`: the pointer moves there first, and the
    // event carries the modifier flags held and the main queue's time.
    bool postMouse(platform::EventType type, Point location);
    // A key event with the modifier flags held and the main queue's time.
    bool postKey(platform::EventType type, std::uint16_t keyCode);
    // The modifier keys held become `flags`, announced as a flagsChanged
    // event with the main queue's time.
    void postFlags(std::uint64_t flags);

    // --- Inspection.
    std::size_t monitorCount() const { return m_monitors.size(); }
    // The masks of the live monitors, oldest first.
    std::vector<platform::EventMask> monitorMasks() const;
    std::size_t tapCount() const { return m_taps.size(); }
    // Whether the desktop would wake the program for a motion without a
    // button now (a hover monitor listens for one).
    bool hearsMotion() const { return m_hover.listening(); }
    // Called after a monitor is added (true) or removed (false), with its
    // mask, so that a test can see when components take and release them.
    std::function<void(platform::EventMask mask, bool added)> onMonitorChange;

private:
    struct Monitor {
        platform::EventMask mask = 0;
        Handler handler;
        bool live = true;
        std::optional<double> hoverInterval; // a hover monitor's interval
        bool local = false;
    };
    platform::MonitorToken addMonitor(platform::EventMask mask, Handler handler, bool local);
    // Whether the event went to one of our own windows.
    bool isLocal(platform::EventType type) const;
    void hoverChanged();
    void reportHover(Point location);
    struct Tap {
        TapHandler handler;
        bool live = true;
    };

    platform::MainQueue& m_queue;
    std::map<platform::MonitorToken, std::shared_ptr<Monitor>> m_monitors;
    std::map<platform::MonitorToken, std::shared_ptr<Tap>> m_taps;
    platform::MonitorToken m_next = 1;
    Point m_mouse;
    std::uint64_t m_flags = 0;
    bool m_refuseTaps = false;
    bool m_ownWindowActive = false;
    bool m_pointerOverOwn = false;
    SimPointerTap* m_pointerTap = nullptr;
    std::uint32_t m_buttons = 0; // bit n: mouse event type n's button is down
    platform::HoverThrottle m_hover;
};

} // namespace halvorin::sim
