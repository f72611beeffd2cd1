// The X server's event times (milliseconds, wrapping) on our monotonic clock.
#pragma once

#include <cstdint>
#include <optional>

namespace halvorin::x11 {

// Timings between events (a double tap of a key) must not stretch with how
// long the events waited before we read them. Events carry the server's
// time in milliseconds, which wraps after 49.7 days; this maps it onto the
// clock of the main queue from an anchor: a reading of the server's clock
// (anchor()), else the first event. An event that would map later than the
// moment we read it shows the anchor was read late and becomes the anchor;
// one that maps implausibly early (the clocks drifted apart, the machine
// slept) anchors afresh too.
class ServerClock {
public:
    // The server's time was `serverMs` at `now`.
    void anchor(std::uint32_t serverMs, double now) { m_anchor = Anchor{serverMs, now}; }

    // The server's time of an event read at `now` (seconds), as seconds on
    // the clock `now` is read from. Never later than `now`.
    double map(std::uint32_t serverMs, double now) {
        if (m_anchor) {
            // The difference in two's complement is right across a wrap.
            const auto since = static_cast<std::int32_t>(serverMs - m_anchor->serverMs);
            const double mapped = m_anchor->at + since / 1000.0;
            if (mapped <= now && mapped >= now - kLongestDelay) return mapped;
        }
        m_anchor = Anchor{serverMs, now};
        return now;
    }

    // Longer than any event may plausibly wait to be read.
    static constexpr double kLongestDelay = 10.0;

private:
    struct Anchor {
        std::uint32_t serverMs;
        double at;
    };
    std::optional<Anchor> m_anchor;
};

} // namespace halvorin::x11
