// The handle on the seam between two grouped windows: hovering the seam shows
// it, dragging it resizes both windows, a double-click splits them evenly and
// its round swap button exchanges them.
#pragma once

#include "core/Rect.h"
#include "core/WeakSelf.h"
#include "engine/AXWindow.h"
#include "engine/SnapGroup.h"
#include "manipulation/InputComponent.h"
#include "platform/Input.h"
#include "platform/MainQueue.h"
#include "platform/Panel.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace halvorin {

// What the handle shows. The controller writes it, the view draws from it;
// every change that alters the drawing calls `onChange` (the view's redraw).
class HandleModel {
public:
    // The spring the bar grows out with when the handle appears.
    static constexpr double kGrowResponse = 0.38;
    static constexpr double kGrowDamping = 0.82;

    HandleModel();
    HandleModel(const HandleModel&) = delete;
    HandleModel& operator=(const HandleModel&) = delete;

    // The seam runs vertically (the windows sit side by side).
    bool vertical() const { return m_vertical; }
    // The handle is being dragged.
    bool active() const { return m_active; }
    // The pointer is over the swap button.
    bool hoveringSwap() const { return m_hoveringSwap; }
    // The idle shimmer runs.
    bool shimmering() const { return m_shimmering; }
    // Where along the bar (0 = start, 1 = end) the pointer arrived; the bar
    // grows from there.
    double anchor() const { return m_anchor; }
    // The entrance has finished, or none runs.
    bool grown() const { return m_grown; }
    // Whether the last change of `grown` to true is to be animated (a
    // spring), or shown at once (Reduce Motion).
    bool growAnimated() const { return m_growAnimated; }
    // The handle has begun to leave: gestures on it are ignored until it is
    // shown again, so that nothing acts on windows it no longer stands for.
    bool leaving() const { return m_leaving; }

    void setVertical(bool on) { change(m_vertical, on); }
    void setActive(bool on) { change(m_active, on); }
    void setHoveringSwap(bool on) { change(m_hoveringSwap, on); }
    void setShimmering(bool on) { change(m_shimmering, on); }
    void setAnchor(double value) { change(m_anchor, value); }
    void setLeaving(bool on) { change(m_leaving, on); }

    // The entrance: `grown` goes false at once and, on the next turn of the
    // main queue, back to true, sprung unless Reduce Motion is on.
    void grow();

    std::function<void()> onChange;

private:
    template <class T>
    void change(T& field, T value) {
        if (field == value) return;
        field = value;
        if (onChange) onChange();
    }

    bool m_vertical = true;
    bool m_active = false;
    bool m_hoveringSwap = false;
    bool m_shimmering = false;
    double m_anchor = 0.5;
    bool m_grown = true;
    bool m_growAnimated = false;
    bool m_leaving = false;
    std::optional<platform::TimerId> m_growTimer;
    WeakSelf<HandleModel> m_self;
};

// The handle's gestures and hit areas, in the view's own coordinates (origin
// top-left, y down). The painted view hands it its pointer events; it turns
// them into the five callbacks. Screen points it is given have y growing
// upwards, so the drag translation it reports does too.
class HandleView {
public:
    // The swap button takes clicks within this radius of the centre, a
    // little more than the 22-point button it draws.
    static constexpr double kDiscRadius = 14;
    // The bar takes clicks within this distance of its axis.
    static constexpr double kBandHalfWidth = 7;

    enum class Cursor { pointingHand, resizeLeftRight, resizeUpDown };

    explicit HandleView(std::shared_ptr<HandleModel> model);
    HandleView(const HandleView&) = delete;
    HandleView& operator=(const HandleView&) = delete;

    std::function<void()> onDragBegan;
    // The translation since the mouse went down, screen points, y up.
    std::function<void(Size)> onDrag;
    std::function<void()> onDragEnded;
    std::function<void()> onDoubleClick;
    std::function<void()> onSwap;

    const HandleModel& model() const { return *m_model; }

    // The areas that take the pointer; anything else of the view lets it
    // through to the windows beneath.
    static bool inSwapDisc(Point local, Size bounds);
    bool inBand(Point local, Size bounds) const;
    bool hitTest(Point local, Size bounds) const { return inSwapDisc(local, bounds) || inBand(local, bounds); }

    // The pointer moved over the view (or the cursor is asked for): marks
    // whether it is over the swap button and says which cursor to show.
    Cursor pointerMoved(Point local, Size bounds);
    void pointerExited();

    // A press with its click count (2 for the second press of a
    // double-click) and the screen point it happened at.
    void mouseDown(Point local, Size bounds, int clickCount, Point screen);
    void mouseDragged(Point screen);
    void mouseUp(Point local, Size bounds);
    // An assistive technology's press: the swap. True when it acted.
    bool accessibilityPress();

    // A drag is pending between its press and its release.
    bool dragPending() const { return m_downAt.has_value(); }

    static constexpr const char* kAccessibilityLabel = "Divider between windows";
    static constexpr const char* kAccessibilityHelp =
        "Drag to resize both windows. Double-click to split evenly. The swap button exchanges them.";
    static constexpr const char* kToolTip = "Drag to resize both · Double-click for 50/50 · ⇄ swaps sides";

private:
    static void call(const std::function<void()>& callback);

    std::shared_ptr<HandleModel> m_model;
    std::optional<Point> m_downAt;
    // The press that the coming release belongs to: whether it was on the
    // swap button, as a single click.
    bool m_swapPressed = false;
};

// The seam handle's controller: follows the pointer over grouped windows,
// shows and hides the handle, and carries out its gestures.
class DividerHandle final : public InputComponent {
public:
    // Across the seam, whatever the seam's length.
    static constexpr double kThickness = 26;
    static constexpr double kInitialLength = 200;
    // How close the pointer must come to the seam.
    static constexpr double kSeamReach = 10;
    // Two windows are neighbours when their facing edges are within the gap
    // plus this many points.
    static constexpr double kLinkSlack = 8;
    // Neither window gets narrower (or lower) than this while dragging.
    static constexpr double kMinimumPane = 280;
    // The handle stays while the pointer is within this distance of it.
    static constexpr double kKeepMargin = 8;
    static constexpr double kHideDelay = 0.3;
    static constexpr double kFadeInDuration = 0.15;
    static constexpr double kFadeOutDuration = 0.12;
    static constexpr double kCheckInterval = 0.06;
    // Window frames read for the seam search are reused for this long.
    static constexpr double kCacheLifetime = 0.25;
    // A click in another program's window hides the handle.
    static constexpr platform::EventMask kEventMask = platform::maskOf(platform::EventType::leftMouseDown);

    // One seam in Accessibility coordinates.
    struct Border {
        AXWindowRef first;  // the left window of a vertical seam, the upper of a horizontal one
        AXWindowRef second; // the right or lower window
        bool vertical = true;
        double position = 0; // x of a vertical seam, y of a horizontal one: the gap's midpoint
        double spanStart = 0;
        double spanEnd = 0;
    };

    // Makes the panel and its view once; nothing is watched until start().
    DividerHandle();
    ~DividerHandle() override;
    DividerHandle(const DividerHandle&) = delete;
    DividerHandle& operator=(const DividerHandle&) = delete;

    // Takes the hover and click monitors; with them held, does nothing.
    void start() override;
    // Releases them, ends a drag in progress and hides the handle.
    void stop() override;
    bool isRunning() const override { return !m_monitors.empty(); }

    // For inspection.
    platform::Panel& panel() { return *m_panel; }
    const HandleModel& model() const { return *m_model; }
    HandleView& handleView() { return *m_handleView; }
    const std::shared_ptr<platform::View>& view() const { return m_view; }
    const std::optional<Border>& border() const { return m_border; }
    bool dragging() const { return m_dragging; }
    bool hidePending() const { return m_hideTimer.has_value(); }

private:
    // A group member with the frame the seam search uses.
    struct Member {
        AXWindowRef window;
        Rect frame;
    };
    struct DragStart {
        Rect first;  // Accessibility coordinates
        Rect second; // Accessibility coordinates
        Rect panel;  // AppKit coordinates
    };

    void hovered(const platform::InputEvent& event);
    void check(Point p);
    std::optional<Border> borderNear(Point p, double now);
    // The group's members whose number and frame can be had, in member
    // order, their frames from the cache while it is fresh.
    std::vector<Member> framesOf(const SnapGroup& group, bool cacheFresh);
    // The seam between a and its right or lower neighbour b, when p is near it.
    static std::optional<Border> seamBetween(const Member& a, const Member& b, Point p, double tolerance);
    void show(const Border& b, double along);
    void hide();
    void scheduleHide();
    void cancelHide();
    bool fullyShown() const;
    void beginDrag();
    void drag(Size translation);
    void endDrag();
    void rememberRatio();
    void equalize();
    void swap();

    std::shared_ptr<HandleModel> m_model;
    std::shared_ptr<HandleView> m_handleView;
    std::unique_ptr<platform::Panel> m_panel;
    std::shared_ptr<platform::View> m_view;
    MonitorSet m_monitors;
    std::optional<Border> m_border;
    std::optional<double> m_lastCheck; // the event time of the last hover check
    std::optional<platform::TimerId> m_hideTimer;
    bool m_dragging = false;
    bool m_wanted = false;
    std::map<std::uint32_t, Rect> m_cachedFrames;
    double m_cacheTime = 0;
    std::optional<DragStart> m_dragStart;
    WeakSelf<DividerHandle> m_self;
};

} // namespace halvorin
