// The stepped frame animator.
#include "engine/WindowAnimator.h"

#include "engine/Prefs.h"
#include "engine/SharedInstance.h"
#include "platform/Platform.h"

#include <cmath>

namespace halvorin {

WindowAnimator& WindowAnimator::shared() { return SharedInstance<WindowAnimator>::get(); }

WindowAnimator::~WindowAnimator() {
    if (m_timer && platform::isInstalled()) platform::mainQueue().cancel(*m_timer);
}

double WindowAnimator::progress(double t) { return 1 - std::exp(-11 * t) * (1 + 11 * t); }

bool WindowAnimator::shouldAnimate(const AXWindow& window, const Rect& from, const Rect& to, bool hasNumber) const {
    if (!platform::defaults().boolForKey(Prefs::key::kAnimate)) return false;
    if (platform::workspace().reduceMotion()) return false;
    if (!hasNumber) return false;
    if (m_slowApps.count(window.pid())) return false;
    double travel = std::abs(to.minX() - from.minX()) + std::abs(to.minY() - from.minY()) +
                    std::abs(to.width() - from.width()) + std::abs(to.height() - from.height());
    // Written so that a non-finite travel is not animated.
    return travel >= kMinimumTravel;
}

void WindowAnimator::land(const AXWindowRef& window, const Rect& to, const std::vector<Completion>& callbacks) {
    window->setFrameVerified(to);
    Rect real = window->readFrame().value_or(to);
    for (const auto& callback : callbacks)
        if (callback) callback(real);
}

void WindowAnimator::move(const AXWindowRef& window, const Rect& from, const Rect& to, Completion completion) {
    auto number = window->windowNumber();
    if (!shouldAnimate(*window, from, to, number.has_value())) {
        // A direct move ends the window's flight, if any: otherwise the next
        // tick would drive the window back towards the flight's older target.
        std::vector<Completion> callbacks;
        if (number) {
            if (auto it = m_flights.find(*number); it != m_flights.end()) {
                callbacks = std::move(it->second.completion);
                m_flights.erase(it);
            }
        }
        if (completion) callbacks.push_back(std::move(completion));
        land(window, to, callbacks);
        return;
    }
    Flight flight{window, from, to, platform::mainQueue().now(), {}};
    if (auto it = m_flights.find(*number); it != m_flights.end()) {
        if (auto real = window->readFrame()) flight.from = *real;
        flight.completion = std::move(it->second.completion);
    }
    if (completion) flight.completion.push_back(std::move(completion));
    m_flights[*number] = std::move(flight);
    startTimer();
}

void WindowAnimator::stop(const AXWindow& window) {
    if (auto number = window.windowNumber()) m_flights.erase(*number);
}

std::optional<Rect> WindowAnimator::destination(const AXWindow& window) const {
    auto number = window.windowNumber();
    if (!number) return std::nullopt;
    auto it = m_flights.find(*number);
    if (it == m_flights.end()) return std::nullopt;
    return it->second.to;
}

void WindowAnimator::startTimer() {
    if (m_timer) return;
    m_timer = platform::mainQueue().every(kStepInterval, [] {
        if (auto* animator = SharedInstance<WindowAnimator>::existing()) animator->tick();
    });
    tick();
}

void WindowAnimator::tick() {
    auto& queue = platform::mainQueue();
    double now = queue.now();
    // Step the flights present now. Callbacks may start, replace or end
    // flights, so each one is looked up again before it is stepped.
    std::vector<std::uint32_t> numbers;
    numbers.reserve(m_flights.size());
    for (const auto& [number, flight] : m_flights) numbers.push_back(number);
    for (std::uint32_t number : numbers) {
        auto it = m_flights.find(number);
        if (it == m_flights.end()) continue;
        Flight& flight = it->second;
        double t = (now - flight.start) / kDuration;
        if (t < 1) {
            double p = progress(t);
            const Rect& a = flight.from;
            const Rect& b = flight.to;
            Rect frame = Rect(a.minX() + (b.minX() - a.minX()) * p, a.minY() + (b.minY() - a.minY()) * p,
                              a.width() + (b.width() - a.width()) * p, a.height() + (b.height() - a.height()) * p)
                             .integral();
            // The step does not wait for the window to take it, so its cost
            // is the application's (and the desktop's) own, not a round trip
            // to whoever places windows; the landing waits once.
            double before = queue.now();
            flight.window->step(frame, a.size != b.size);
            if (queue.now() - before > kSlowWrite) {
                m_slowApps.insert(flight.window->pid());
                finish(number);
            }
        } else {
            Flight done = std::move(flight);
            m_flights.erase(it);
            land(done.window, done.to, done.completion);
        }
    }
    if (m_flights.empty() && m_timer) {
        queue.cancel(*m_timer);
        m_timer.reset();
    }
}

void WindowAnimator::finish(std::uint32_t number) {
    auto it = m_flights.find(number);
    if (it == m_flights.end()) return;
    Flight done = std::move(it->second);
    m_flights.erase(it);
    land(done.window, done.to, done.completion);
}

} // namespace halvorin
