// Minimum and maximum that keep a NaN, used where a NaN input must end in the null rectangle.
#pragma once

#include <cmath>
#include <limits>

namespace halvorin::detail {

// std::min and std::max return their first argument whenever a comparison
// with NaN fails, so a NaN second argument silently disappears and a frame
// built from garbage comes out finite. These return NaN if either side is NaN.
inline double minOrNaN(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return b < a ? b : a;
}

inline double maxOrNaN(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return a < b ? b : a;
}

} // namespace halvorin::detail
