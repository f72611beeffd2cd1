// Timing helpers the end-to-end benchmarks share: one clock, medians.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

namespace halvorin::bench {

using Clock = std::chrono::steady_clock;

// Sorts its own copy, so the caller's samples keep their order; an empty list gives 0.
inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    // An even count averages the middle two: 1, 2, 4, 9 gives 3.
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

inline double milliseconds(Clock::time_point from, Clock::time_point to) {
    // Keeps fractions: 1500 µs gives 1.5.
    return std::chrono::duration<double, std::milli>(to - from).count();
}

inline double millisecondsSince(Clock::time_point t0) { return milliseconds(t0, Clock::now()); }

} // namespace halvorin::bench
