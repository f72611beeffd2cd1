// The pair memory in the settings store.
#include "engine/PairMemory.h"

#include "platform/Platform.h"

#include <cmath>
#include <limits>
#include <map>
#include <unordered_map>

namespace halvorin::PairMemory {

namespace {

// A stored dictionary, or an empty one when the value is missing or of
// another type (the next write then replaces it).
nlohmann::json dictionary(std::string_view key) {
    auto stored = platform::defaults().object(key);
    if (!stored || !stored->is_object()) return nlohmann::json::object();
    return std::move(*stored);
}

std::string pairName(const std::string& first, const std::string& second) { return first + "|" + second; }

std::string_view keyFor(Seam seam) { return seam == Seam::vertical ? ratioKey : stackedRatioKey; }

bool usableRatio(double r) { return std::isfinite(r) && r > 0 && r < 1; }

bool usableCount(const nlohmann::json& value) {
    return value.is_number_unsigned() || (value.is_number_integer() && value.get<std::int64_t>() >= 0);
}

// Keeps the entries that `usable` accepts: one bad entry must neither hide
// the others from their readers nor be carried on to the next write.
nlohmann::json usableEntries(std::string_view key, bool (*usable)(const nlohmann::json&)) {
    auto stored = dictionary(key);
    for (auto it = stored.begin(); it != stored.end();) {
        if (usable(*it)) ++it;
        else it = stored.erase(it);
    }
    return stored;
}

bool usableRatioEntry(const nlohmann::json& value) { return value.is_number() && usableRatio(value.get<double>()); }

} // namespace

void record(const std::vector<AXWindowRef>& windows) {
    std::unordered_map<std::int32_t, std::string> identifiers;
    for (const auto& app : platform::workspace().runningApplications())
        if (!app.bundleIdentifier.empty()) identifiers.emplace(app.pid, app.bundleIdentifier);
    // How often each application occurs: every ordered pair of occurrences
    // of two different applications adds one, so a pair adds the product.
    std::map<std::string, std::uint64_t> occurrences;
    for (const auto& window : windows) {
        if (!window) continue;
        auto it = identifiers.find(window->pid());
        if (it != identifiers.end()) ++occurrences[it->second];
    }

    auto counts = usableEntries(pairKey, usableCount);
    for (const auto& [a, na] : occurrences) {
        for (const auto& [b, nb] : occurrences) {
            if (a == b) continue;
            auto& entry = counts[pairName(a, b)];
            const std::uint64_t n = entry.is_null() ? 0 : entry.get<std::uint64_t>();
            const std::uint64_t limit = std::numeric_limits<std::int64_t>::max(), add = na * nb;
            // Saturates rather than wrapping into a negative count.
            entry = n >= limit - add ? limit : n + add;
        }
    }
    platform::defaults().set(pairKey, std::move(counts));
}

void setRatio(double r, const std::optional<std::string>& first, const std::optional<std::string>& second, Seam seam) {
    if (!first || !second || !usableRatio(r)) return;
    auto ratios = usableEntries(keyFor(seam), usableRatioEntry);
    const std::string name = pairName(*first, *second);
    if (std::abs(r - 0.5) < kEvenSplitSlack) ratios.erase(name);
    else ratios[name] = r;
    platform::defaults().set(keyFor(seam), std::move(ratios));
}

std::optional<double> ratio(const std::optional<std::string>& first, const std::optional<std::string>& second,
                            Seam seam) {
    if (!first || !second) return std::nullopt;
    auto ratios = dictionary(keyFor(seam));
    auto it = ratios.find(pairName(*first, *second));
    if (it == ratios.end() || !it->is_number()) return std::nullopt;
    double r = it->get<double>();
    if (!usableRatio(r)) return std::nullopt;
    return r;
}

} // namespace halvorin::PairMemory
