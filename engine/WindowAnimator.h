// Moves windows smoothly by writing intermediate frames at 120 steps a
// second, and says where a moving window will end up.
#pragma once

#include "engine/AXWindow.h"
#include "platform/MainQueue.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace halvorin {

class WindowAnimator {
public:
    using Completion = std::function<void(const Rect& finalFrame)>;

    static constexpr double kDuration = 0.34;
    static constexpr double kStepInterval = 1.0 / 120.0;
    // Less total change than this (in points) is not worth animating.
    static constexpr double kMinimumTravel = 6;
    // A step whose writes take longer marks the application as slow.
    static constexpr double kSlowWrite = 0.028;

    static WindowAnimator& shared();
    WindowAnimator() = default;
    ~WindowAnimator();
    WindowAnimator(const WindowAnimator&) = delete;
    WindowAnimator& operator=(const WindowAnimator&) = delete;

    // Moves the window to `to`, animated when possible. `completion` is
    // called exactly once with the frame the window has after the move (or
    // `to` when it cannot be read), unless stop() ends the flight first.
    void move(const AXWindowRef& window, const Rect& from, const Rect& to, Completion completion = {});
    // Ends the window's flight where it stands, without a landing and
    // without calling its completions: a newer move of the window has
    // superseded the moves it flew for, and reports in their place.
    void stop(const AXWindow& window);
    // The target of the window's flight, if it has one.
    std::optional<Rect> destination(const AXWindow& window) const;

    // The progress of a flight at t in [0, 1): a critically damped spring.
    static double progress(double t);

    bool isTimerRunning() const { return m_timer.has_value(); }
    bool isSlow(std::int32_t pid) const { return m_slowApps.count(pid) > 0; }
    std::size_t flightCount() const { return m_flights.size(); }

private:
    struct Flight {
        AXWindowRef window;
        Rect from;
        Rect to;
        double start = 0;
        std::vector<Completion> completion;
    };

    bool shouldAnimate(const AXWindow& window, const Rect& from, const Rect& to, bool hasNumber) const;
    void startTimer();
    void tick();
    void finish(std::uint32_t number);
    // Verified set of the target, then every callback with the real frame.
    static void land(const AXWindowRef& window, const Rect& to, const std::vector<Completion>& callbacks);

    std::map<std::uint32_t, Flight> m_flights;
    std::optional<platform::TimerId> m_timer;
    std::set<std::int32_t> m_slowApps;
};

} // namespace halvorin
