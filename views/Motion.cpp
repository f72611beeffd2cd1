// Springs and eased tweens.
#include "views/Motion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace halvorin::views {

namespace {
// Computes springs and eased curves directly from the elapsed time, with no stepping, so a value
// can be read at any moment and at any frame rate. Tween::animate() fixes start, target and
// duration; value() and isMoving() then only read them, and need times from the same clock.
double omega(double response) { return 2 * std::numbers::pi / std::max(response, 1e-3); }
// The lower bound keeps settlingTime() finite, as it divides by this.
double zeta(double fraction) { return std::clamp(fraction, 0.01, 1.0); }
} // namespace

double Spring::progress(double t) const {
    if (!(t > 0)) return 0;
    // The formula only approaches 1, so the last thousandth is closed in one jump.
    if (t >= settlingTime()) return 1;
    const double w0 = omega(response);
    const double z = zeta(dampingFraction);
    const double decay = std::exp(-z * w0 * t);
    // Past critical damping the motion is taken as critically damped: the
    // picker's springs are all below it.
    if (z >= 1) return 1 - decay * (1 + w0 * t);
    const double wd = w0 * std::sqrt(1 - z * z);
    return 1 - decay * (std::cos(wd * t) + z * w0 / wd * std::sin(wd * t));
}

double Spring::settlingTime(double fraction) const {
    const double w0 = omega(response);
    const double z = zeta(dampingFraction);
    // The envelope decays to the fraction; a critically damped spring needs a little longer.
    const double f = std::clamp(fraction, 1e-9, 1.0);
    // For the default spring, ln(1000) / (0.8 * 20.94) is about 0.41 seconds.
    return std::log(1 / f) / (z * w0) * (z >= 1 ? 1.5 : 1.0);
}

void Tween::animate(double target, double now, Curve curve, double delay, double tolerance) {
    // Must precede the assignments below, which overwrite what value() computes from.
    m_from = value(now);
    m_to = target;
    m_start = now + std::max(0.0, delay);
    m_curve = curve;
    m_moving = m_from != m_to;
    if (const auto* spring = std::get_if<Spring>(&m_curve)) {
        const double distance = std::abs(m_to - m_from);
        const double fraction = tolerance > 0 && distance > 0 ? tolerance / distance : 0;
        // A tolerance of 0.5 over a distance of 100 gives 0.005, ending the motion sooner than the
        // default 0.001.
        m_duration = spring->settlingTime(std::max(0.001, fraction));
    } else {
        m_duration = std::get<Ease>(m_curve).duration;
    }
}

void Tween::set(double value) {
    m_from = m_to = value;
    m_moving = false;
}

double Tween::value(double now) const {
    if (!m_moving) return m_to;
    // Negative during the delay, which holds the value at m_from while isMoving() is already true.
    const double t = now - m_start;
    if (t >= m_duration) return m_to;
    double p = 0;
    if (const auto* spring = std::get_if<Spring>(&m_curve)) {
        p = spring->progress(t);
    } else {
        const auto& ease = std::get<Ease>(m_curve);
        p = ease.duration > 0 ? platform::timingProgress(ease.timing, std::clamp(t / ease.duration, 0.0, 1.0))
                              : (t >= 0 ? 1 : 0);
    }
    return m_from + (m_to - m_from) * p;
}

bool Tween::isMoving(double now) const { return m_moving && now - m_start < m_duration; }

} // namespace halvorin::views
