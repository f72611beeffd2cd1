// Hover at a bounded rate: where the pointer is while it moves with no button
// held, looked at no more than once per interval and once more where it rests.
#pragma once

#include "core/Rect.h"
#include "platform/MainQueue.h"

#include <functional>
#include <memory>
#include <optional>

namespace halvorin::platform {

// Hover features (a pill on the window under the pointer, a handle on a
// seam) need the pointer's place a few times a second, not at every motion
// the desktop reports. The throttle listens to motion until it hears one,
// reports the pointer, then stops listening and looks again once per
// interval while the pointer keeps moving; once a look finds it where it
// was, it listens again. So a moving pointer costs one look per interval and
// a resting one costs nothing, and the last report is always where the
// pointer came to rest.
class HoverThrottle {
public:
    struct Desktop {
        // Start (true) or stop (false) hearing pointer motion. A look asked
        // after starting sees the pointer as it was when motion began to be
        // heard, or later.
        std::function<void(bool)> listen;
        // Where the pointer is now; nothing when it cannot be read or is not
        // to be reported (a button is held, it is over one of our own panels).
        std::function<std::optional<Point>()> look;
        // Hands a place to the hover monitors.
        std::function<void(Point)> report;
    };

    HoverThrottle(MainQueue& queue, Desktop desktop);
    ~HoverThrottle();
    HoverThrottle(const HoverThrottle&) = delete;
    HoverThrottle& operator=(const HoverThrottle&) = delete;

    // The shortest interval any hover monitor asks for; nothing when no one
    // hovers, which stops listening and looking.
    void setInterval(std::optional<double> interval);
    // The desktop heard the pointer move (only called while listening).
    void motion();

    bool listening() const { return m_listening; }
    // Between a report and the look that finds the pointer at rest.
    bool looking() const { return m_timer != 0; }

private:
    void listen(bool on);
    void lookAgain();
    // Looks again after the interval.
    void scheduleLook();
    // Reports the pointer when it moved since the last report; true then.
    bool reportMoved();

    MainQueue& m_queue;
    Desktop m_desktop;
    std::optional<double> m_interval;
    bool m_listening = false;
    TimerId m_timer = 0;
    std::optional<Point> m_reported;
    // The timer holds this weakly: the throttle may go while a look is due.
    std::shared_ptr<HoverThrottle*> m_self;
};

} // namespace halvorin::platform
