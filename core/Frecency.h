// A usage score that halves every three days, with the time of its last change.
#pragma once

namespace halvorin {

struct Frecency {
    // Seconds in which a score halves: 3 days.
    static constexpr double halfLife = 259200;

    double score = 0;
    // Seconds since 1970 of the last change.
    double updated = 0;

    Frecency() = default;
    Frecency(double score, double updated) : score(score), updated(updated) {}

    // The score decayed to `now` (seconds since 1970). A time before
    // `updated`, or one that gives no number, counts as no time passed; the
    // stored score never changes by time alone.
    double value(double now) const;
    // Decays the score to `now`, adds `amount` and stamps `now`.
    void bump(double amount, double now);

    bool operator==(const Frecency&) const = default;
};

} // namespace halvorin
