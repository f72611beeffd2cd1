// A damped spring released from rest.
#include "engine/DampedSpring.h"

#include <cmath>

namespace halvorin {

namespace {

bool movable(const DampedSpring& s) {
    return std::isfinite(s.mass) && std::isfinite(s.stiffness) && std::isfinite(s.damping) && s.mass > 0 &&
           s.stiffness > 0 && s.damping >= 0;
}

} // namespace

double DampedSpring::progress(double t) const {
    if (!movable(*this)) return 1;
    if (!(t > 0)) return 0;
    const double w0 = std::sqrt(stiffness / mass);
    const double zeta = damping / (2 * std::sqrt(stiffness * mass));
    // What is left of the travel, x(t), from x(0) = 1 and x'(0) = 0.
    double left = 0;
    if (zeta < 1) {
        const double wd = w0 * std::sqrt(1 - zeta * zeta);
        left = std::exp(-zeta * w0 * t) * (std::cos(wd * t) + zeta * w0 / wd * std::sin(wd * t));
    } else if (zeta == 1) {
        left = std::exp(-w0 * t) * (1 + w0 * t);
    } else {
        const double root = std::sqrt(zeta * zeta - 1);
        const double r1 = -w0 * (zeta - root);
        const double r2 = -w0 * (zeta + root);
        left = (r2 * std::exp(r1 * t) - r1 * std::exp(r2 * t)) / (r2 - r1);
    }
    return 1 - left;
}

double DampedSpring::settlingDuration(double threshold) const {
    if (!movable(*this) || !(threshold > 0)) return 0;
    const double w0 = std::sqrt(stiffness / mass);
    const double zeta = damping / (2 * std::sqrt(stiffness * mass));
    auto outside = [&](double t) { return std::abs(1 - progress(t)) > threshold; };
    // Past `horizon` the spring can no longer leave the band: for an
    // underdamped spring its envelope is inside it, otherwise what is left
    // only shrinks, and the crossing is found by halving.
    double horizon = 0;
    if (zeta < 1) {
        const double wd = w0 * std::sqrt(1 - zeta * zeta);
        const double amplitude = std::sqrt(1 + (zeta * w0 / wd) * (zeta * w0 / wd));
        horizon = std::log(amplitude / threshold) / (zeta * w0);
    } else {
        horizon = 1 / w0;
        while (outside(horizon)) horizon *= 2;
    }
    // The last moment outside the band, found on a fine grid and refined.
    const double step = horizon / 20000;
    double lastOutside = -1;
    for (double t = 0; t <= horizon; t += step)
        if (outside(t)) lastOutside = t;
    if (lastOutside < 0) return 0;
    double lo = lastOutside;
    double hi = lastOutside + step;
    for (int i = 0; i < 60; ++i) {
        const double mid = (lo + hi) / 2;
        (outside(mid) ? lo : hi) = mid;
    }
    return hi;
}

} // namespace halvorin
