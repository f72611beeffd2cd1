// The picker view's motion: springs and eased tweens of single values, timed on the main queue's clock.
#pragma once

#include "platform/LayerAnimations.h"

#include <variant>

namespace halvorin::views {

// A spring of mass 1 described as the toolkit designers describe it: the
// time one undamped oscillation takes, and the share of critical damping.
struct Spring {
    double response = 0.3;
    double dampingFraction = 0.8;

    // How far from the start to the target, at `t` seconds, starting at rest;
    // overshoots for a fraction below 1, and ends at exactly 1.
    double progress(double t) const;
    // When the motion has settled within `fraction` of the distance (a
    // thousandth unless told).
    double settlingTime(double fraction = 0.001) const;
};

struct Ease {
    platform::TimingFunction timing = platform::TimingFunction::easeInEaseOut;
    double duration = 0.25;
};

using Curve = std::variant<Spring, Ease>;

// One value moving from where it was drawn to a target. Retargeting starts
// from the value drawn at that moment, so a motion interrupted midway goes on
// smoothly from there.
class Tween {
public:
    Tween() = default;
    explicit Tween(double value) : m_from(value), m_to(value) {}

    // Moves to `target` from now (after `delay`), along `curve`. A spring
    // comes to rest, exactly at the target, once it stays within
    // `tolerance` of it (in the value's own units): what moves less than
    // a screen can show need not be drawn again. Without one it rests
    // within a thousandth of the distance.
    void animate(double target, double now, Curve curve, double delay = 0, double tolerance = 0);
    // Jumps to `value`, ending any motion.
    void set(double value);

    double value(double now) const;
    double target() const { return m_to; }
    bool isMoving(double now) const;

private:
    double m_from = 0;
    double m_to = 0;
    double m_start = 0;
    Curve m_curve = Ease{platform::TimingFunction::linear, 0};
    double m_duration = 0; // from the start until it rests
    bool m_moving = false;
};

} // namespace halvorin::views
