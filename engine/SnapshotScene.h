// What the move-snapshot overlay draws: the backdrop and one picture per
// moving window, each travelling on the spring from its old frame to its
// new one; and the factory that makes the view drawing it.
#pragma once

#include "core/Rect.h"
#include "engine/DampedSpring.h"
#include "platform/Panel.h"
#include "platform/WindowCapture.h"

#include <memory>
#include <vector>

namespace halvorin {

struct SnapshotPicture {
    platform::CapturedImageRef picture; // null: nothing drawn but the shadow
    // In the overlay's own points: origin at its top-left, y down.
    Rect from;
    Rect to;
    // The swap's dip: the scale the picture passes through (1: no dip), and
    // whether it dims as it dips.
    double dipScale = 1;
    bool dims = false;
};

struct SnapshotScene {
    // The soft shadow under every picture.
    static constexpr double kShadowOpacity = 0.32;
    static constexpr double kShadowRadius = 22;
    static constexpr double kShadowOffsetY = 10;
    // The swap's dip and dimming peak this far into it, and last this share
    // of the spring's settling duration.
    static constexpr double kDipPeak = 0.45;
    static constexpr double kDipShare = 0.85;
    static constexpr double kDimmedOpacity = 0.82;

    Size size;                 // the overlay's size in points
    double pixelsPerPoint = 1; // how many of a picture's pixels make a point
    platform::CapturedImageRef backdrop;
    // In the batch's order; the first lies on top.
    std::vector<SnapshotPicture> pictures;
    DampedSpring spring;
    double start = 0;    // main-queue clock when the springs were released
    double duration = 0; // their settling duration

    // Where a picture is drawn at `now` (main-queue clock): its old frame
    // before the start, then on the spring towards its new one, which it
    // keeps once the spring has settled.
    Rect frameAt(std::size_t index, double now) const;
    // The dip's scale (about the picture's centre) and the opacity at `now`.
    double scaleAt(std::size_t index, double now) const;
    double opacityAt(std::size_t index, double now) const;
    // Whether anything still changes at `now`.
    bool isMoving(double now) const;
    // All that the pictures cover at `now`, their shadows and dips included,
    // grown to whole points; null without pictures. What changes from one
    // moment to the next lies within the two moments' bounds.
    Rect paintedBounds(double now) const;
};

// Makes the overlay's content view. The view draws the scene it is given
// as of the main-queue clock each time it draws; the animator asks it to
// draw again at every frame while the pictures move. This default makes a
// plain view that draws nothing (the simulated desktop's); the desktop
// program installs one that paints.
class SnapshotViews {
public:
    virtual ~SnapshotViews() = default;
    virtual std::shared_ptr<platform::View> makeOverlayView(std::shared_ptr<const SnapshotScene> scene);

    static SnapshotViews& current();
    // Overlays made from now on use `views`; null goes back to the plain one.
    static void install(std::shared_ptr<SnapshotViews> views);
};

// A plain view: the scene it was made for, and how often it was asked to draw again.
class PlainSnapshotView final : public platform::View {
public:
    explicit PlainSnapshotView(std::shared_ptr<const SnapshotScene> s) : scene(std::move(s)) {}
    void setNeedsDisplay() override { ++displayRequests; }

    std::shared_ptr<const SnapshotScene> scene;
    int displayRequests = 0;
};

} // namespace halvorin
