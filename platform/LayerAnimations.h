// What a panel's content layer draws while animations run on it: keyed
// animations of opacity and vertical offset, timed on the main queue's clock.
#pragma once

#include "platform/MainQueue.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace halvorin::platform {

enum class TimingFunction { linear, easeIn, easeOut, easeInEaseOut };

namespace keypath {
inline constexpr const char* kOpacity = "opacity";
inline constexpr const char* kTranslationY = "transform.translation.y";
} // namespace keypath

struct LayerAnimation {
    std::string keyPath;
    double from = 0;
    double to = 1;
    double duration = 0;
    TimingFunction timing = TimingFunction::linear;
};

// The progress a timing function gives at t in [0, 1].
double timingProgress(TimingFunction timing, double t);
// The progress at t in [0, 1] along the cubic Bezier curve from (0, 0) to
// (1, 1) with control points (x1, y1) and (x2, y2).
double cubicTimingProgress(double x1, double y1, double x2, double y2, double t);

class LayerAnimations {
public:
    explicit LayerAnimations(MainQueue& queue) : m_queue(queue) {}
    ~LayerAnimations();
    LayerAnimations(const LayerAnimations&) = delete;
    LayerAnimations& operator=(const LayerAnimations&) = delete;

    // Starts `animation` now under `key`, replacing any animation under that
    // key. `completion` runs on the main queue once the animation has ended,
    // or at once (posted) when it is replaced or removed first.
    void add(const std::string& key, LayerAnimation animation, std::function<void()> completion = {});
    void remove(const std::string& key);
    void removeAll();

    std::vector<std::string> keys() const;
    std::optional<LayerAnimation> animation(const std::string& key) const;
    bool isAnimating() const;

    // The value drawn now for a key path, or nothing when no running
    // animation drives it (the model value is then what is drawn).
    std::optional<double> presentationValue(const std::string& keyPath) const;

    // Called whenever what is drawn may change (an animation started or
    // ended), so that a backend can schedule repaints while animating.
    std::function<void()> onChange;

private:
    struct Running {
        LayerAnimation animation;
        double begin = 0;
        std::function<void()> completion;
        TimerId endTimer = 0;
        std::uint64_t serial = 0;
    };
    void finish(const std::string& key, std::uint64_t serial);
    void endEarly(Running& r);

    MainQueue& m_queue;
    std::map<std::string, Running> m_running;
    std::uint64_t m_serial = 0;
};

} // namespace halvorin::platform
