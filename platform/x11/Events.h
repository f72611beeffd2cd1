// The X events the backend's parts react to, as plain values.
#pragma once

#include <cstdint>
#include <variant>

namespace halvorin::x11 {

// A window's geometry changed (or, when synthetic, the window manager told
// the client where its frame moved, ICCCM 4.1.5).
struct ConfigureEvent {
    std::uint32_t window = 0;
    int x = 0, y = 0, width = 0, height = 0; // x and y relative to the parent
    bool synthetic = false;
    int border = 0;
};
// A watched window was put into another parent (ReparentNotify).
struct ReparentEvent {
    std::uint32_t window = 0;
    std::uint32_t parent = 0;
};
// A watched window moved inside its parent because the parent changed size
// and the window's gravity is not north-west (GravityNotify).
struct GravityEvent {
    std::uint32_t window = 0;
    int x = 0, y = 0; // relative to the parent
};
// A child of the root came, went, or changed its place, size, border or
// stacking (the root's SubstructureNotify): where window managers keep the
// frames they put clients in.
struct TopLevelEvent {
    enum class Kind : std::uint8_t { arrived, left, configured };
    Kind kind = Kind::configured;
    std::uint32_t window = 0;
    int x = 0, y = 0, border = 0; // configured: its place on the root and its border width
};
struct PropertyEvent {
    std::uint32_t window = 0;
    std::uint32_t atom = 0;
    std::uint32_t time = 0;
    bool deleted = false;
};
struct DestroyEvent {
    std::uint32_t window = 0;
};
// RandR: the screen's size or its outputs and monitors changed.
struct ScreenChangeEvent {};

// A key pressed or released while a grab of ours holds the keyboard: a hot
// key's passive grab or a key tap's active grab, both on the root.
struct KeyEvent {
    bool press = true;
    std::uint8_t keycode = 0;
    std::uint16_t state = 0; // core modifier and button masks
    std::uint32_t time = 0;
};
// A pointer event that reached us through a button grab of ours on the
// root: a press, a release or a motion while a button is held.
struct GrabbedPointerEvent {
    enum class Kind : std::uint8_t { press, release, motion };
    Kind kind = Kind::motion;
    std::uint8_t button = 0; // presses and releases
    std::int16_t rootX = 0, rootY = 0;
    std::uint16_t state = 0; // core modifier and button masks before the event
    std::uint32_t time = 0;
};
// The keyboard mapping or the modifier mapping changed (core MappingNotify,
// XKB new keyboard or map notify): key codes must be looked up again.
struct KeyboardMappingEvent {};
// XInput2 raw pointer events, which reach every client that selects them on
// the root whatever grabs are active (XI 2.1).
struct RawPointerEvent {
    enum class Kind : std::uint8_t { press, release, motion };
    Kind kind = Kind::motion;
    std::uint32_t button = 0;
    std::uint32_t time = 0;
    // The last of our requests the server had handled when the event
    // happened: replies to requests up to it tell of the desktop before it.
    std::uint32_t sequence = 0;
};
// XInput2: a key went down, whoever holds the keyboard (XI 2.1).
struct RawKeyEvent {
    std::uint8_t keycode = 0;
    std::uint32_t time = 0;
};
// XKB: the state of the core keyboard changed: its effective modifiers,
// and the parts its modifiers and group (layout) are made of.
struct ModifierStateEvent {
    std::uint8_t mods = 0;
    std::uint32_t time = 0; // server time, ms
    std::uint8_t baseMods = 0, latchedMods = 0, lockedMods = 0;
    std::int16_t baseGroup = 0, latchedGroup = 0;
    std::uint8_t lockedGroup = 0;
};
// XFixes: a selection changed owner.
struct SelectionOwnerEvent {
    std::uint32_t selection = 0;
    std::uint32_t owner = 0;
};

using Event = std::variant<ConfigureEvent, PropertyEvent, DestroyEvent, ScreenChangeEvent, KeyEvent,
                           KeyboardMappingEvent, RawPointerEvent, RawKeyEvent, ModifierStateEvent, SelectionOwnerEvent,
                           GrabbedPointerEvent, ReparentEvent, GravityEvent, TopLevelEvent>;

} // namespace halvorin::x11
