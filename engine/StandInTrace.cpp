// The stand-ins' shared trace.
#include "engine/StandInTrace.h"

#include <iterator>

namespace halvorin {

std::vector<std::string>& standInTrace() {
    static std::vector<std::string> trace;
    return trace;
}

void recordStandIn(std::string call) {
    auto& trace = standInTrace();
    // Dropping the older half at once keeps the cost per call constant.
    if (trace.size() >= kStandInTraceLimit)
        trace.erase(trace.begin(), std::next(trace.begin(), static_cast<std::ptrdiff_t>(kStandInTraceLimit / 2)));
    trace.push_back(std::move(call));
}

} // namespace halvorin
