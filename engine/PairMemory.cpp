// The pair memory's ratio look-up (stand-in).
#include "engine/PairMemory.h"

#include "platform/Platform.h"

#include <cmath>

namespace halvorin::PairMemory {

std::optional<double> ratio(const std::optional<std::string>& first, const std::optional<std::string>& second) {
    if (!first || !second) return std::nullopt;
    auto stored = platform::defaults().object(ratioKey);
    if (!stored || !stored->is_object()) return std::nullopt;
    for (const auto& [key, value] : stored->items())
        if (!value.is_number()) return std::nullopt;
    auto it = stored->find(*first + "|" + *second);
    if (it == stored->end()) return std::nullopt;
    double r = it->get<double>();
    if (!std::isfinite(r) || r <= 0 || r >= 1) return std::nullopt;
    return r;
}

} // namespace halvorin::PairMemory
