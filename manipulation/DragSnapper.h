// Drag snapping: follows a window dragged with the left button, previews the
// zone at a display edge or corner under the pointer, and snaps the window
// there when the button is released.
#pragma once

#include "core/WeakSelf.h"
#include "core/WindowAction.h"
#include "engine/AXWindow.h"
#include "manipulation/InputComponent.h"
#include "manipulation/LayoutBar.h"
#include "manipulation/ZoneOverlay.h"
#include "platform/Input.h"
#include "platform/Screens.h"

#include <functional>
#include <memory>
#include <optional>

namespace halvorin {

class DragSnapper final : public InputComponent {
public:
    using SnapCallback =
        std::function<void(const AXWindowRef& window, WindowAction action, const platform::Screen& display)>;

    // Left mouse down, up and dragged (0x46).
    static constexpr platform::EventMask kEventMask = platform::maskOf(platform::EventType::leftMouseDown) |
                                                      platform::maskOf(platform::EventType::leftMouseUp) |
                                                      platform::maskOf(platform::EventType::leftMouseDragged);
    // How close to a display edge the pointer opens a zone.
    static constexpr double kEdge = 6;
    // A window counts as moving once its origin is further than this from
    // where it was at mouse-down.
    static constexpr double kMoveThreshold = 1;
    // The previews fade first; the window moves this long after the release.
    static constexpr double kDropDelay = 0.05;
    // The layout bar opens from the top of a display this deep, within this
    // share of the display's width on either side of its centre.
    static constexpr double kBarHotZoneDepth = 12;
    static constexpr double kBarHotZoneShare = 0.2;
    // The bar stays open with the pointer this close to it, or anywhere
    // straight above it up to the display's top edge.
    static constexpr double kBarKeepMargin = 40;
    // After a drop on a layout slot, the other slots are asked for this long
    // after the window was moved.
    static constexpr double kFillDelay = 0.3;
    // A pointer that jumps across more than half a display onto its
    // outermost pixel (within kWarpLanding) at the edge it was going away
    // from was put there by the window manager (one that switches
    // workspaces at the edge warps it across), not by the hand: the gesture
    // goes on from the edge the hand was going to. The way the pointer goes
    // is taken over strides of kWarpEdge; once warped, a jump back to
    // within kWarpEdge of the hand's edge takes the warp back.
    static constexpr double kWarpEdge = 24;
    static constexpr double kWarpLanding = 1;
    // Once the hand has gone this far from where the restored size was
    // handed over to the desktop's move, a window left behind tells that
    // the move ended without a word.
    static constexpr double kResumeDistance = 12;

    // Creates the overlay; nothing is watched until start().
    DragSnapper();
    ~DragSnapper() override;
    DragSnapper(const DragSnapper&) = delete;
    DragSnapper& operator=(const DragSnapper&) = delete;

    // Takes the global monitor; with one held already, does nothing.
    void start() override;
    // Releases the monitor, fades the previews and forgets the gesture.
    void stop() override;
    bool isRunning() const override { return m_monitor.has_value(); }

    // After an edge drop, on the main thread: the window, the action and the
    // display under the pointer at the release, whether or not the window
    // manager could apply the action. At most once per gesture.
    SnapCallback onSnap;

    // The gesture as followed now, for inspection.
    const ZoneOverlay& overlay() const { return m_overlay; }
    ZoneOverlay& overlay() { return m_overlay; }
    const AXWindowRef& window() const { return m_window; }
    const std::optional<Rect>& startFrame() const { return m_startFrame; }
    bool moving() const { return m_moving; }
    // Whether the snapper moves the window with the pointer itself: the
    // desktop did not take its move up again after the size came back.
    bool followsThePointerItself() const { return m_ownGrab.has_value(); }
    // Where the hand has the pointer (AppKit coordinates): the pointer less
    // the window manager's warps during this gesture.
    Point handPointer() const;
    std::optional<WindowAction> zone() const { return m_zone; }
    const LayoutBar& layoutBar() const { return m_layoutBar; }
    // The layout-bar slot under the pointer.
    std::optional<LayoutSlot> barSlot() const { return m_barSlot; }

private:
    void handle(const platform::InputEvent& event);
    // Reads the pointer for this event and takes any warp off.
    void followPointer();
    // `location`: the press's, AppKit coordinates.
    void mouseDown(Point location);
    void mouseDragged();
    void mouseUp();
    void reset();
    void restoreSizeIfSnapped(const AXWindowRef& window, const Rect& frame);
    // Once the hand has moved on from the hand-over: where the window was
    // left behind, takes the desktop's move up again, else moves it itself.
    void checkHandOver();
    void updateZone();
    // Whether the layout bar owns the pointer (AppKit coordinates) for this
    // event: it opens, follows slots and stays open around itself.
    bool updateLayoutBar(Point p);
    // Fades the zone preview and the ghost unless they are gone or going.
    void fadePreviews();

    std::optional<platform::MonitorToken> m_monitor;
    ZoneOverlay m_overlay;
    AXWindowRef m_window;
    std::optional<Rect> m_startFrame;
    bool m_moving = false;
    std::optional<WindowAction> m_zone;
    LayoutBar m_layoutBar;
    std::optional<LayoutSlot> m_barSlot;
    // The last pointer read (AppKit coordinates) and the warps since the
    // press; per axis, where the pointer was when the way it goes was last
    // taken, and that way (−1, 0 unknown, 1).
    std::optional<Point> m_lastPointer;
    Point m_warp;
    Point m_anchor;
    Point m_heading;
    // The pointer less the window's origin (Accessibility coordinates) and
    // its size, while the snapper moves the window itself.
    std::optional<Point> m_ownGrab;
    Size m_ownSize;
    // The frame the restored size was handed over to the desktop's move
    // with, and the hand then (Accessibility coordinates), until the next
    // motions show whether the window follows.
    struct HandOver {
        Rect frame;
        Point hand;
    };
    std::optional<HandOver> m_handOver;

    // The input the monitor was taken from, to give it back there.
    platform::Input* m_input = nullptr;
    // The monitor's handler and the delayed drop hold this weakly.
    WeakSelf<DragSnapper> m_self;
};

} // namespace halvorin
