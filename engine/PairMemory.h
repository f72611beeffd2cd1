// What the program remembers about pairs of applications across runs: how
// often they were grouped together, and the divider ratio the user last
// chose for them, kept apart for side-by-side and stacked pairs.
#pragma once

#include "engine/AXWindow.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvorin::PairMemory {

// Application pair → how often they were grouped, "<A>|<B>" → integer,
// counted for each order.
inline constexpr std::string_view pairKey = "pairCounts";
// Side-by-side pair → the left window's share, "<first>|<second>" → number.
inline constexpr std::string_view ratioKey = "pairRatios";
// Stacked pair → the upper window's share, in the same form. Kept apart so
// that a top/bottom split is never applied to the same two applications
// side by side (and the other way round); ratios stored before the split
// existed stay in `ratioKey` and read as side by side.
inline constexpr std::string_view stackedRatioKey = "stackedPairRatios";

// Splits closer to even than this are not worth remembering.
inline constexpr double kEvenSplitSlack = 0.03;

// How the two windows of a pair sit: side by side (the seam runs
// vertically) or stacked (the seam runs horizontally).
enum class Seam { vertical, horizontal };

// Adds 1 for every ordered pair of different applications among the
// windows' applications (by bundle identifier; windows whose application
// has none are left out). Stored entries that are not counts are dropped;
// the others are kept.
void record(const std::vector<AXWindowRef>& windows);

// Remembers the first window's share for the ordered pair; a ratio within
// kEvenSplitSlack of 0.5 forgets it instead. Nothing happens when either
// identifier is missing, or for a ratio that is not a number strictly
// between 0 and 1: splitting by it later would push a window off its
// display, and one that is no number would make the store unreadable.
// Stored entries that are not usable ratios are dropped; the others are kept.
void setRatio(double ratio, const std::optional<std::string>& first, const std::optional<std::string>& second,
              Seam seam);

// The ratio stored for the ordered pair (the reversed pair is not
// consulted); nothing when either identifier is missing or no usable ratio
// is stored. An entry that is not a number strictly between 0 and 1 is
// ignored; the other entries still count.
std::optional<double> ratio(const std::optional<std::string>& first, const std::optional<std::string>& second,
                            Seam seam);

} // namespace halvorin::PairMemory
