// Pointer presses with one modifier combination, taken before any window
// sees them: a synchronous passive button grab on the root.
#pragma once

#include "platform/MainQueue.h"
#include "platform/PointerTap.h"
#include "platform/x11/Connection.h"
#include "platform/x11/Events.h"
#include "platform/x11/KeyboardMap.h"
#include "platform/x11/Monitors.h"

#include <deque>
#include <memory>
#include <vector>

namespace halvorin::x11 {

class X11PointerTap final : public platform::PointerTap {
public:
    X11PointerTap(Connection& conn, Monitors& monitors, KeyboardMap& keyboard, platform::MainQueue& queue);
    // Gives back the grabs, and the pointer when a gesture holds it.
    ~X11PointerTap() override;
    X11PointerTap(const X11PointerTap&) = delete;
    X11PointerTap& operator=(const X11PointerTap&) = delete;

    // Grabs buttons 1 and 3 with the combination and each of its CapsLock
    // and NumLock variants, the pointer freezing at each press until the
    // handler has answered: the press is then either thawed to us alone or
    // replayed to the windows beneath as if the grab did not exist. Nothing
    // (and nothing held) when another client holds any of the grabs.
    std::optional<platform::MonitorToken> addButtonTap(std::uint64_t modifiers, Handler handler) override;
    // Gives the grabs back; a gesture under way lets the pointer go at once.
    void removeButtonTap(platform::MonitorToken token) override;
    bool holdsGesture() const override { return m_holding; }

    // Grabbed presses (answered at once, here, so the pointer never stays
    // frozen longer than the handler takes), the gesture's motion and
    // releases (to the handler on the main queue, motion coalesced), and
    // keyboard mapping changes (the grabs follow NumLock's bit).
    void onEvent(const Event& event);

private:
    struct Tap {
        platform::MonitorToken token = 0;
        std::uint16_t mods = 0;
        Handler handler;
    };
    bool grab(Tap& tap);
    void ungrab();
    void press(const GrabbedPointerEvent& event);
    void gestureEvent(const GrabbedPointerEvent& event);
    platform::InputEvent inputEvent(platform::EventType type, std::int16_t x, std::int16_t y, std::uint16_t state);
    // Queues `event` for the tap's handler, in the server's order; a drag
    // replaces a drag still waiting, since only the latest counts.
    void queue(const platform::InputEvent& event);
    // Hands every queued event to the tap's handler, oldest first.
    void deliverQueued();

    Connection& m_conn;
    Monitors& m_monitors;
    KeyboardMap& m_keyboard;
    platform::MainQueue& m_queue;
    std::shared_ptr<Tap> m_tap;
    // The masks grabbed on both buttons, to give back exactly those.
    std::vector<std::uint16_t> m_grabbed;
    platform::MonitorToken m_next = 1;
    bool m_holding = false;
    // The gesture's drags and releases waiting for the main queue. A press
    // is answered at once, so it hands these over first: the handler never
    // sees the end of one gesture after the start of the next.
    std::deque<platform::InputEvent> m_queued;
    bool m_deliveryPosted = false;
    bool m_regrabPending = false;
    std::shared_ptr<X11PointerTap*> m_self;
};

} // namespace halvorin::x11
