// Hover at a bounded rate: listening, looking once per interval, and resting.
#include "platform/HoverThrottle.h"

#include <algorithm>
#include <utility>

namespace halvorin::platform {

namespace {
// A timer needs a positive delay; hover faster than this is not hover.
constexpr double kShortestInterval = 0.005;
} // namespace

HoverThrottle::HoverThrottle(MainQueue& queue, Desktop desktop)
    : m_queue(queue), m_desktop(std::move(desktop)), m_self(std::make_shared<HoverThrottle*>(this)) {}

HoverThrottle::~HoverThrottle() {
    if (m_timer) m_queue.cancel(m_timer);
}

void HoverThrottle::listen(bool on) {
    if (on == m_listening) return;
    m_listening = on;
    if (m_desktop.listen) m_desktop.listen(on);
}

void HoverThrottle::setInterval(std::optional<double> interval) {
    if (interval) interval = std::max(kShortestInterval, *interval);
    m_interval = interval;
    if (!m_interval) {
        if (m_timer) m_queue.cancel(std::exchange(m_timer, 0));
        m_reported.reset();
        listen(false);
        return;
    }
    // A look already due keeps its time; the next one takes the new interval.
    if (!m_timer) listen(true);
}

bool HoverThrottle::reportMoved() {
    std::optional<Point> now = m_desktop.look ? m_desktop.look() : std::nullopt;
    if (!now || now == m_reported) return false;
    m_reported = now;
    if (m_desktop.report) m_desktop.report(*now);
    return true;
}

void HoverThrottle::motion() {
    if (!m_interval || !m_listening) return;
    reportMoved();
    // Motion comes far more often than hover needs it: stop hearing it and
    // look again after the interval instead.
    listen(false);
    scheduleLook();
}

void HoverThrottle::scheduleLook() {
    std::weak_ptr<HoverThrottle*> weak = m_self;
    m_timer = m_queue.after(*m_interval, [weak] {
        if (auto self = weak.lock()) (*self)->lookAgain();
    });
}

void HoverThrottle::lookAgain() {
    m_timer = 0;
    if (!m_interval) return;
    if (reportMoved()) {
        scheduleLook();
        return;
    }
    // At rest: nothing runs until the pointer moves again. The desktop only
    // starts sending motion some time after it is asked to, and a pointer
    // that moved in between and then rests would never be heard: one more
    // look, asked after listening, covers that moment.
    listen(true);
    if (reportMoved()) {
        listen(false);
        scheduleLook();
    }
}

} // namespace halvorin::platform
