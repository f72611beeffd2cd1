// STAND-IN for the pair memory: reads the divider ratio remembered for a pair
// of applications from "pairRatios". Recording pairs and storing ratios come
// with snap-group formation, which replaces this file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace halvorin::PairMemory {

// Application pair → how often they were grouped, "<first>|<second>" → integer.
inline constexpr std::string_view pairKey = "pairCounts";
// Application pair → the first window's share, "<first>|<second>" → number.
inline constexpr std::string_view ratioKey = "pairRatios";

// The ratio stored under "<first>|<second>" (the reversed key is not
// consulted); nothing when either identifier is missing or no usable ratio is
// stored. A "pairRatios" value that is not a dictionary of numbers counts as
// empty, and so does a ratio outside (0, 1): splitting by it would push a
// window off its display.
std::optional<double> ratio(const std::optional<std::string>& first, const std::optional<std::string>& second);

} // namespace halvorin::PairMemory
