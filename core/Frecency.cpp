// Usage scores with a half-life.
#include "core/Frecency.h"

#include <cmath>

namespace halvorin {

double Frecency::value(double now) const {
    double elapsed = now - updated;
    // Also catches NaN, for which every comparison is false.
    if (!(elapsed >= 0)) elapsed = 0;
    return score * std::exp2(-elapsed / halfLife);
}

void Frecency::bump(double amount, double now) {
    score = value(now) + amount;
    updated = now;
}

} // namespace halvorin
