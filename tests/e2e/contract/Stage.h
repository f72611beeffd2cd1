// A desktop the platform contract runs on: how a test stages other
// applications' windows, docks, the desktop and key grabs, and waits for
// the desktop to act, the same way on the simulated desktop and on X11.
#pragma once

#include "core/Rect.h"
#include "platform/Accessibility.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace halvorin::contract {

enum class Backend { sim, openbox, xfwm4 };
std::string nameOf(Backend backend);
inline void PrintTo(Backend backend, std::ostream* os) { *os << nameOf(backend); }

// The screen of every stage: one 1600x1000 monitor with nothing reserved.
inline const Rect kScreen(0, 0, 1600, 1000);

// A window of another application. Sizes are of the client area, which is
// what size hints speak of; the frame is the outer frame.
struct WindowSpec {
    Rect frame;
    Size minimum{1, 1};
    Size increments{0, 0}; // none when zero
};

// A key combination in the program's terms and as X names it.
struct Combination {
    std::uint32_t keyCode = 0;   // the program's key-code table
    std::uint32_t modifiers = 0; // platform::hotKeyModifier masks
    std::uint32_t keysym = 0;
};

class Stage {
public:
    virtual ~Stage() = default;

    // Installs the stage's platform for one test, with fresh shared state.
    virtual void begin() = 0;
    // Undoes what the test staged (windows, grabs) and uninstalls.
    virtual void end() = 0;

    // Opens a window and returns its element once the desktop shows it at
    // about spec.frame (a window manager may round it to the hints).
    virtual platform::AXElement openWindow(const WindowSpec& spec) = 0;
    // A dock reserving no space, and a desktop window (where a file manager
    // draws the desktop's icons), each at `frame`.
    virtual platform::AXElement openDock(const Rect& frame) = 0;
    virtual platform::AXElement openDesktopWindow(const Rect& frame) = 0;
    // The outer frame as the desktop itself shows it (not through the
    // platform under test).
    virtual std::optional<Rect> shownFrame(const platform::AXElement& window) = 0;
    // What the window manager's decorations add to the client's size.
    virtual Size decorations(const platform::AXElement& window) = 0;
    // The application closes the window; returns once it is gone.
    virtual void vanish(const platform::AXElement& window) = 0;
    // Another program takes the combination.
    virtual void holdElsewhere(const Combination& combination) = 0;

    // Lets the platform take in what the desktop did, and delivers what it
    // posted on its main queue.
    virtual void settle() = 0;
    // Settles until `condition` holds; false when it does not in time.
    virtual bool eventually(const std::function<bool()>& condition) = 0;

    // Whether the window manager holds a window's size to its resize
    // increments when another program sizes it. xfwm4 gives the size asked.
    virtual bool honoursIncrements() const = 0;
};

// The simulated desktop, fresh at every begin().
std::unique_ptr<Stage> makeSimStage();
// A private X server with the window manager of `backend` (openbox or
// xfwm4), started at once and kept for every test that begins on it.
std::unique_ptr<Stage> makeX11Stage(Backend backend);

} // namespace halvorin::contract
