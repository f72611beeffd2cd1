// The picker's ranking of candidate windows.
#include "core/PickerRanking.h"

#include <algorithm>
#include <cmath>

namespace halvorin::PickerRanking {

// Gathers the candidates with a pairing or enough usage, sorts them by a combined key and takes
// the first few as suggestions, then appends the others in input order. The `suggested` flags keep
// an index from entering the order twice.
Result rank(const std::vector<Candidate>& candidates) {
    const int n = static_cast<int>(candidates.size());
    auto usageOf = [&](int i) {
        const double u = candidates[static_cast<std::size_t>(i)].usage;
        return std::isnan(u) ? 0.0 : u;
    };
    // One pairing weighs as much as ten points of usage: a single pairing with usage 0 gives 10,
    // which beats usage 9 alone but loses to 12.
    auto keyOf = [&](int i) {
        // Finite pair counts and a usage without NaN give a key without NaN
        // (infinities compare fine), which the sort needs for a strict order.
        return static_cast<double>(candidates[static_cast<std::size_t>(i)].partnerCount) * 10 + usageOf(i);
    };

    std::vector<int> eligible;
    for (int i = 0; i < n; ++i)
        if (candidates[static_cast<std::size_t>(i)].partnerCount > 0 || usageOf(i) >= minUsage) eligible.push_back(i);
    // Stable, so equal keys stay in input order.
    std::stable_sort(eligible.begin(), eligible.end(), [&](int a, int b) { return keyOf(a) > keyOf(b); });

    Result result;
    std::vector<bool> suggested(static_cast<std::size_t>(n), false);
    std::set<std::string> taken;
    for (int i : eligible) {
        if (static_cast<int>(result.order.size()) >= maxSuggested) break;
        const auto& id = candidates[static_cast<std::size_t>(i)].bundleID;
        // A repeated ID is passed over here and lands among the rest; candidates without an ID are
        // not merged.
        if (id && !taken.insert(*id).second) continue;
        result.order.push_back(i);
        suggested[static_cast<std::size_t>(i)] = true;
    }
    const int suggestions = static_cast<int>(result.order.size());
    for (int i = 0; i < n; ++i)
        if (!suggested[static_cast<std::size_t>(i)]) result.order.push_back(i);
    for (int i : result.order)
        if (candidates[static_cast<std::size_t>(i)].partnerCount >= 2) result.usualPartners.insert(i);
    // With no rest to set apart the count is 0: three suggestions of three candidates give 0,
    // three of five give 3.
    result.suggestedCount = suggestions < n ? suggestions : 0;
    return result;
}

} // namespace halvorin::PickerRanking
