// Global input: pointer monitors from XInput2 raw events, modifier changes
// from XKB, and key taps through an active keyboard grab.
#pragma once

#include "platform/HoverThrottle.h"
#include "platform/Input.h"
#include "platform/MainQueue.h"
#include "platform/PointerTap.h"
#include "platform/x11/Atoms.h"
#include "platform/x11/Connection.h"
#include "platform/x11/Events.h"
#include "platform/x11/InputExtensions.h"
#include "platform/x11/KeyboardMap.h"
#include "platform/x11/Monitors.h"
#include "platform/x11/ServerClock.h"
#include "platform/x11/WindowFacts.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>

namespace halvorin::x11 {

class X11Input final : public platform::Input {
public:
    X11Input(Connection& conn, const Atoms& atoms, Monitors& monitors, KeyboardMap& keyboard, WindowFacts& facts,
             platform::MainQueue& queue, InputExtensions extensions);
    // Releases the keyboard when a tap still holds it.
    ~X11Input() override;
    X11Input(const X11Input&) = delete;
    X11Input& operator=(const X11Input&) = delete;

    // Mouse buttons, the wheel and motion and key presses (from XInput2 raw
    // events, which every client gets whatever grab is active) and modifier
    // changes (XKB state notify). Nothing is grabbed: other programs see
    // every key as before. The pointer's position and modifiers come from a
    // pointer query when the event is handled; events over our own panels
    // go to the local monitors. Keyboard events go to the local monitors
    // while one of our windows is active or our key tap holds the keyboard.
    // Key presses of modifier keys are not key downs: their press reaches
    // us before the modifier change it makes, and would otherwise count as
    // another key pressed before it. Timestamps are the server's time of
    // the event. Handlers run on the main queue; those of a button press
    // read the windows' frames as the press found them (the window manager
    // may start moving a window at the press, before they run). Raw motion comes with
    // every movement of the pointer, so it is asked of the server only
    // while someone needs it: drags only while a button is held, hover
    // through its throttle, plain mouseMoved monitors always; key presses
    // only while a key-down monitor exists.
    platform::MonitorToken addGlobalMonitor(platform::EventMask mask, Handler handler) override;
    platform::MonitorToken addLocalMonitor(platform::EventMask mask, Handler handler) override;
    platform::MonitorToken addHoverMonitor(double interval, Handler handler) override;
    void removeMonitor(platform::MonitorToken token) override;
    // Whether the server sends us pointer motion now.
    bool hearsMotion() const { return m_selected & kRawMotion; }
    // Whether the server sends us key presses now.
    bool hearsKeys() const { return m_selected & kRawKeys; }
    // While a tap exists the keyboard is actively grabbed on the root, so
    // every key press reaches the taps (and no other client) first. A
    // handler's true swallows the key; with false a registered hot key of
    // that combination still fires, but the key reaches no other window:
    // an active grab cannot replay it (X Protocol, GrabKeyboard). Nothing
    // when another client holds the keyboard.
    std::optional<platform::MonitorToken> addKeyTap(TapHandler handler) override;
    void removeTap(platform::MonitorToken token) override;
    Point mouseLocation() override;
    std::uint64_t modifierFlags() override;
    std::optional<platform::InputEvent> keyFromNative(std::uint32_t nativeKeyCode,
                                                      std::uint32_t nativeModifiers) override;

    // Raw pointer events, modifier changes and window destruction.
    void onEvent(const Event& event);
    // A key that reached us through a grab: queued for the taps, when any,
    // on the main queue; `unswallowed` then runs when none swallowed it (a
    // press of a hot key). False, and nothing queued, without taps.
    bool keyEvent(const KeyEvent& event, std::function<void()> unswallowed);

    // The server's time now (ms), read just before: event times map onto
    // the main queue's clock from it.
    void anchorClock(std::uint32_t serverMs) { m_clock.anchor(serverMs, m_queue.now()); }
    // While `tap` holds a gesture, the raw pointer events (which ignore
    // grabs) are not global: the gesture belongs to the tap alone.
    void setPointerTap(const platform::PointerTap* tap) { m_pointerTap = tap; }

    // Program flags for a core modifier mask.
    std::uint64_t flagsFor(std::uint16_t state);

private:
    struct Pointer {
        Point location;
        std::uint16_t mask = 0;
        bool overOwnWindow = false;
    };
    std::optional<Pointer> queryPointer();
    bool isOwnWindow(xcb_window_t window);
    // Whether keys go to us: our key tap holds the keyboard, or our window
    // is active or has the input focus.
    bool keyboardIsOurs();
    platform::EventMask wanted() const;
    platform::MonitorToken addMonitor(platform::EventMask mask, Handler handler, bool local);
    // Asks the server for the raw events the monitors need now; with
    // `sync`, returns once the server has the request.
    void updateSelection(bool sync);
    void selectRawEvents(std::uint32_t bits, bool sync);
    void hoverChanged();
    void reportHover(Point location);
    // A raw motion without a button: the hover throttle hears it (once per
    // turn of the main queue).
    void hearHover();
    // Queues the event of `type` for the monitors that want it; the pointer
    // is read when it is delivered. `sequence` counts the requests the
    // server had handled at a press, whose frames its handlers read.
    void deliverPointerEvent(platform::EventType type, double timestamp, std::optional<std::uint32_t> sequence = {});
    // A button or a motion from the raw stream, as the watchers see it.
    void onRawPointer(const RawPointerEvent& raw);
    // Queues a flagsChanged or keyDown for the monitors that want it.
    void deliverKeyboardEvent(platform::EventType type, std::uint16_t mods, double timestamp);
    // To the local or the global monitors whose mask has the event's type.
    void deliver(const platform::InputEvent& event, bool local);
    bool tapHoldsGesture() const { return m_pointerTap && m_pointerTap->holdsGesture(); }
    void runTaps(const platform::InputEvent& event, const std::function<void()>& unswallowed);
    platform::InputEvent keyInputEvent(const KeyEvent& event);

    Connection& m_conn;
    const Atoms& m_atoms;
    Monitors& m_monitors;
    KeyboardMap& m_keyboard;
    WindowFacts& m_facts;
    platform::MainQueue& m_queue;
    InputExtensions m_extensions;
    struct Monitor {
        platform::EventMask mask;
        std::shared_ptr<Handler> handler;
        std::optional<double> hoverInterval; // a hover monitor's interval
        bool local = false;
    };
    static constexpr std::uint32_t kRawButtons = 1;
    static constexpr std::uint32_t kRawMotion = 2;
    static constexpr std::uint32_t kRawKeys = 4;
    std::map<platform::MonitorToken, Monitor> m_watchers;
    std::map<platform::MonitorToken, std::shared_ptr<TapHandler>> m_taps;
    platform::MonitorToken m_next = 1;
    std::uint32_t m_selected = 0; // kRawButtons, kRawMotion, kRawKeys
    ServerClock m_clock;
    bool m_keyboardGrabbed = false;
    std::uint32_t m_buttons = 0; // bit n: button n is down, by the raw events
    bool m_motionQueued = false;
    bool m_hoverQueued = false;
    platform::HoverThrottle m_hover;
    std::uint8_t m_mods = 0;
    std::set<xcb_keycode_t> m_keysDown;
    std::unordered_map<xcb_window_t, bool> m_ownWindows;
    const platform::PointerTap* m_pointerTap = nullptr;
    std::shared_ptr<X11Input*> m_self;
};

} // namespace halvorin::x11
