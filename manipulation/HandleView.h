// What the divider handle shows and how it takes the pointer: its model,
// which the painted view draws from, and its gestures and hit areas.
#pragma once

#include "core/Rect.h"
#include "core/WeakSelf.h"
#include "platform/MainQueue.h"

#include <functional>
#include <memory>
#include <optional>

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

} // namespace halvorin
