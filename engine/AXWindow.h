// The program's handle on one window of another application: every read and
// every move of a foreign window goes through it.
#pragma once

#include "core/Rect.h"
#include "platform/Accessibility.h"
#include "platform/Workspace.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace halvorin {

class AXWindow;
using AXWindowRef = std::shared_ptr<AXWindow>;

class AXWindow : public std::enable_shared_from_this<AXWindow> {
public:
    // Messages to a window's elements give up after this long, so one
    // application that hangs cannot freeze the program for long.
    static constexpr float kMessagingTimeout = 0.5f;

    // Sets the element's messaging timeout to kMessagingTimeout.
    static AXWindowRef make(platform::AXElement element, std::int32_t pid);

    const platform::AXElement& element() const { return m_element; }
    std::int32_t pid() const { return m_pid; }

    // Fresh reads, nothing cached. Absent (or false) when the read fails or
    // the value has the wrong type.
    std::optional<Point> position() const;
    std::optional<Size> size() const;
    std::optional<std::string> subrole() const;
    bool isMinimized() const;
    bool isFullScreen() const;
    // The position and size read now, when both can be read.
    std::optional<Rect> readFrame() const;

    // The window server's number for this window, read at each call;
    // absent when the call fails or gives 0. Windows without one are never
    // listed, recorded or animated.
    std::optional<std::uint32_t> windowNumber() const;

    // The whole frame in one write, so the window changes once; where the
    // desktop has no such write, size, position, size again. The
    // application's enhanced user interface is switched off meanwhile (it
    // makes applications animate and refuse frames). Errors are ignored.
    void setFrame(const Rect& frame) const;
    // setFrame, then one correction 0.08 s later if the window is more than
    // 2 points off by then. A later frame or position write through this
    // type cancels the pending correction, so a newer placement always wins.
    void setFrameVerified(const Rect& frame) const;
    // Single attribute writes, for landing corrections and pointer-driven moves.
    void setPosition(Point origin) const;
    void setSize(Size size) const;
    // A new frame for a window the user is dragging by its title bar, so
    // that it keeps it while the drag goes on. Written as given. False when
    // the desktop no longer moves the window with the pointer afterwards.
    bool setFrameDuringDrag(const Rect& frame) const;
    // Gives the held pointer to the desktop's own move of the window, as a
    // press on its title bar would. False where the desktop cannot.
    bool beginDesktopDrag() const;
    // After setFrameDuringDrag gave the window `handedOver`, once the
    // pointer has moved on: takes the desktop's move up again where it
    // ended without a word, the pointer at `grab` on the window. False when
    // the desktop no longer moves the window with the pointer.
    bool resumeDesktopDrag(const Rect& handedOver, Point grab) const;
    // One step of an animation: the position, and the size too when
    // `resize`, sent without waiting for the window to take them (the next
    // step follows anyway; the flight's end is a verified set).
    void step(const Rect& frame, bool resize) const;
    void bringToFront() const;

    // The window a window command should act on: the frontmost
    // application's focused or main window when it is a standard,
    // unminimised window, else its first such window, else whichever of the
    // two exists.
    static AXWindowRef focused();
    // The window under a point in Accessibility coordinates.
    static AXWindowRef at(Point p);
    // All windows the application reports, in its order, unfiltered.
    static std::vector<AXWindowRef> windows(const platform::RunningApplication& app);
    // Every visible standard window of the user's regular applications,
    // front to back, leaving out the program's own.
    static std::vector<AXWindowRef> allVisible();

    bool sameElement(const AXWindow& other) const { return m_element == other.m_element; }
    // Counts the frame writes made to the window through any handle on it,
    // so that a delayed correction can tell whether anything placed it since.
    std::uint64_t writeSerial() const;
    // The user has taken the window in hand (a drag): a delayed correction
    // of an earlier write stands down, as after any newer placement.
    void takenByHand() const { bumpWriteSerial(); }

private:
    AXWindow(platform::AXElement element, std::int32_t pid);
    void bumpWriteSerial() const;

    platform::AXElement m_element;
    std::int32_t m_pid;
};

} // namespace halvorin
