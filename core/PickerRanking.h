// The picker's order of candidate windows: suggestions first, then the rest in list order.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace halvorin::PickerRanking {

// At most this many suggestions, one per application.
inline constexpr int maxSuggested = 4;
// Usage at which an application is suggested without any pairing.
inline constexpr double minUsage = 3.0;

struct Candidate {
    std::optional<std::string> bundleID;
    // How often this application was tiled with the window that stays.
    int partnerCount = 0;
    // The application's usage (its frecency value now).
    double usage = 0;

    bool operator==(const Candidate&) const = default;
};

struct Result {
    // Candidate indexes in display order: every candidate once.
    std::vector<int> order;
    // How many of the first entries of `order` form the "Suggested" section.
    int suggestedCount = 0;
    // Candidates whose application is usually paired with the staying window.
    std::set<int> usualPartners;

    bool operator==(const Result&) const = default;
};

// Ranks candidates given front to back. A usage that is not a number counts
// as no usage, so it can neither be suggested by usage nor upset the sort.
Result rank(const std::vector<Candidate>& candidates);

} // namespace halvorin::PickerRanking
