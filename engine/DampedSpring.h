// A damped spring released from rest: how much of its travel it has covered
// at a given time, and when it has settled.
#pragma once

namespace halvorin {

struct DampedSpring {
    double mass = 1;
    double stiffness = 210;
    double damping = 27;

    // The share of the travel covered `t` seconds after release with no
    // initial velocity: 0 at the start, 1 at rest (it may pass 1 briefly
    // when the spring is underdamped).
    double progress(double t) const;
    // The first time from which the spring stays within `threshold` of its
    // travel (0.001: a tenth of a percent) for good. Zero for a spring that
    // cannot move (no stiffness, no mass, or values that are not finite).
    double settlingDuration(double threshold) const;
};

} // namespace halvorin
