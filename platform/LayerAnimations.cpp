// Keyed layer animations timed on the main queue's clock.
#include "platform/LayerAnimations.h"

#include <algorithm>
#include <cmath>

namespace halvorin::platform {

namespace {
// Cubic Bezier timing curves through (0,0), (x1,y1), (x2,y2), (1,1), solved
// for x by bisection: plenty precise for drawing.
double bezier(double x1, double y1, double x2, double y2, double x) {
    // Gives one axis of the curve at parameter `s`, where `a` and `b` are the two control points'
    // values on that axis. The end points are built in: the term for 0 vanishes and the one for 1
    // is s * s * s.
    auto coord = [](double a, double b, double s) {
        double u = 1 - s;
        return 3 * u * u * s * a + 3 * u * s * s * b + s * s * s;
    };
    double lo = 0, hi = 1, s = x;
    // Each round halves the interval, so forty leave it near 1e-12. Halving works because x rises
    // with `s`, which holds while `x1` and `x2` lie in [0, 1].
    for (int i = 0; i < 40; ++i) {
        s = (lo + hi) / 2;
        if (coord(x1, x2, s) < x) lo = s;
        else hi = s;
    }
    return coord(y1, y2, s);
}
} // namespace

double cubicTimingProgress(double x1, double y1, double x2, double y2, double t) {
    // The ends are returned exactly instead of being approximated by the search.
    if (!(t > 0)) return 0; // also catches NaN
    if (t >= 1) return 1;
    return bezier(x1, y1, x2, y2, t);
}

double timingProgress(TimingFunction timing, double t) {
    if (!(t > 0)) return 0; // also catches NaN
    if (t >= 1) return 1;
    switch (timing) {
    case TimingFunction::linear: return t;
    case TimingFunction::easeIn: return bezier(0.42, 0, 1, 1, t);
    case TimingFunction::easeOut: return bezier(0, 0, 0.58, 1, t);
    case TimingFunction::easeInEaseOut: return bezier(0.42, 0, 0.58, 1, t);
    }
    return t;
}

// The timer blocks capture `this`, so none may outlive the object. Completions still held here are
// dropped, not run.
LayerAnimations::~LayerAnimations() {
    for (auto& [key, r] : m_running) m_queue.cancel(r.endTimer);
}

void LayerAnimations::add(const std::string& key, LayerAnimation animation, std::function<void()> completion) {
    // The old animation's completion is posted, not called, so it cannot reenter this object
    // halfway through the replacement.
    if (auto it = m_running.find(key); it != m_running.end()) {
        endEarly(it->second);
        m_running.erase(it);
    }
    Running r;
    r.animation = std::move(animation);
    r.begin = m_queue.now();
    r.completion = std::move(completion);
    r.serial = ++m_serial;
    // Negative, NaN and infinite durations give a delay of 0; the stored animation keeps the value
    // it came with.
    double duration = std::isfinite(r.animation.duration) ? std::max(0.0, r.animation.duration) : 0.0;
    std::uint64_t serial = r.serial;
    // `key` and `serial` are captured by value because the entry may be gone or replaced when the
    // block runs.
    r.endTimer = m_queue.after(duration, [this, key, serial] { finish(key, serial); });
    m_running[key] = std::move(r);
    if (onChange) onChange();
}

// Moves the completion out and leaves the entry in the map, so callers must erase it straight
// afterwards.
void LayerAnimations::endEarly(Running& r) {
    m_queue.cancel(r.endTimer);
    if (r.completion) m_queue.post(std::move(r.completion));
}

void LayerAnimations::remove(const std::string& key) {
    if (auto it = m_running.find(key); it != m_running.end()) {
        endEarly(it->second);
        m_running.erase(it);
        if (onChange) onChange();
    }
}

void LayerAnimations::removeAll() {
    for (auto& [key, r] : m_running) endEarly(r);
    bool had = !m_running.empty();
    m_running.clear();
    if (had && onChange) onChange();
}

void LayerAnimations::finish(const std::string& key, std::uint64_t serial) {
    auto it = m_running.find(key);
    // If serial 1 was replaced under the same key by serial 2, a late call for 1 must not end 2.
    if (it == m_running.end() || it->second.serial != serial) return;
    // The completion is taken out before the erase destroys it and runs last, so it may add the
    // same key again.
    auto completion = std::move(it->second.completion);
    m_running.erase(it);
    if (onChange) onChange();
    if (completion) completion();
}

std::vector<std::string> LayerAnimations::keys() const {
    std::vector<std::string> out;
    for (const auto& [key, r] : m_running) out.push_back(key);
    return out;
}

std::optional<LayerAnimation> LayerAnimations::animation(const std::string& key) const {
    if (auto it = m_running.find(key); it != m_running.end()) return it->second.animation;
    return std::nullopt;
}

bool LayerAnimations::isAnimating() const { return !m_running.empty(); }

std::optional<double> LayerAnimations::presentationValue(const std::string& keyPath) const {
    double now = m_queue.now();
    // The most recently started animation of a key path wins.
    const Running* latest = nullptr;
    for (const auto& [key, r] : m_running)
        if (r.animation.keyPath == keyPath && (!latest || r.serial > latest->serial)) latest = &r;
    if (!latest) return std::nullopt;
    const auto& a = latest->animation;
    // From 8 to 0 over 0.5 s, linear, 0.25 s after the start: t is 0.5 and the value 4. A duration
    // of 0 gives the end value, which also holds past the end until finish() removes the entry.
    double t = a.duration > 0 ? (now - latest->begin) / a.duration : 1;
    return a.from + (a.to - a.from) * timingProgress(a.timing, t);
}

} // namespace halvorin::platform
