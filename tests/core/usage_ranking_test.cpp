// Usage scores that halve every three days, and the picker's ranking of candidate windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/Frecency.h"
#include "core/PickerRanking.h"

namespace halvorin {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// Times in these tests are in seconds, so the half-life of 259200 is 3 * kDay.
constexpr double kDay = 86400;
constexpr double t0 = 1'700'000'000;

TEST(Frecency, ValueHalvesEveryThreeDays) {
    const Frecency f(8, t0);
    struct Case {
        const char* what;
        double at, value;
    };
    // The value is the score times a half for each half-life passed. After a day and a half that
    // is 8 times 2 to the power of -0.5, about 5.66. Times before the update and a NaN count as no
    // time passed, so they give the full 8 and not a larger or undefined value.
    const std::vector<Case> cases{
        {"at the update", t0, 8},
        {"three days on", t0 + 259200, 4},
        {"six days on", t0 + 2 * 259200, 2},
        {"a day and a half on", t0 + 1.5 * kDay, 8 / std::sqrt(2.0)},
        {"before the update", t0 - 1000, 8},
        {"long before", -kInf, 8},
        {"a time that is no number", kNaN, 8},
        {"forever on", kInf, 0},
    };
    // A NaN result would fail here too, since it is not within the tolerance of a number.
    for (const auto& c : cases) EXPECT_NEAR(f.value(c.at), c.value, 1e-12) << c.what;
    EXPECT_EQ(f, Frecency(8, t0)) << "time alone changes nothing stored";
    EXPECT_EQ(Frecency::halfLife, 259200);
}

TEST(Frecency, BumpDecaysAddsAndStamps) {
    // A zero score stays zero however long it decays, so the first bump gives exactly 3 even
    // though the entry's stamp is as old as time 0.
    Frecency f(0, 0);
    f.bump(3, t0);
    EXPECT_EQ(f, Frecency(3, t0)) << "a new entry starts at exactly the amount";
    EXPECT_LT(f.value(t0 + 1), 3.0);
    // One half-life later the 3 has fallen to 1.5, and the bump makes it 2.5.
    f.bump(1, t0 + 259200);
    EXPECT_DOUBLE_EQ(f.score, 2.5);
    EXPECT_EQ(f.updated, t0 + 259200);
    f.bump(1, t0); // a clock that went back counts as no time passed
    EXPECT_DOUBLE_EQ(f.score, 3.5);
    // The stamp follows the clock back. Were it left at the later time, the score would not decay
    // until the clock had caught up with it.
    EXPECT_EQ(f.updated, t0);
}

TEST(Frecency, AScoreOfOneFallsToOneHundredthAfterAboutTwentyDays) {
    const Frecency f(1, t0);
    // Falling to a hundredth takes log2(100), about 6.64 half-lives, which is about 19.93 days.
    // The checks at 19.9 and 20 days lie close on either side.
    const double limit = std::log2(100.0) * Frecency::halfLife;
    EXPECT_GT(f.value(t0 + 19.9 * kDay), 0.01);
    EXPECT_NEAR(f.value(t0 + limit), 0.01, 1e-12);
    EXPECT_LT(f.value(t0 + 20 * kDay), 0.01);
}

TEST(PickerRanking, Cases) {
    using PickerRanking::Candidate;
    using PickerRanking::Result;
    struct Case {
        const char* what;
        std::vector<Candidate> candidates;
        Result result;
    };
    // A candidate holds an identifier, its pairings and its usage. A result holds the order as
    // indexes into the input, the number suggested, and the indexes of usual partners, which in
    // these rows are the candidates with two pairings or more. In the row with six candidates,
    // index 3 leads with five pairings, index 1 is skipped as the same application, and 2, 4 and 5
    // fill the four places. Then 0 and 1 follow in list order.
    const std::vector<Case> cases{
        {"nothing to rank", {}, {{}, 0, {}}},
        {"none eligible: list order, no section", {{"a", 0, 0}, {"b", 0, 2.9}, {"c", 0, 0}}, {{0, 1, 2}, 0, {}}},
        {"usage just below the minimum is not enough; one pairing is",
         {{"a", 0, 2.9}, {"b", 1, 0}, {"c", 0, 0}},
         {{1, 0, 2}, 1, {}}},
        {"usage at the minimum is enough", {{"a", 0, 0}, {"b", 0, 3.0}}, {{1, 0}, 1, {}}},
        {"one pairing outweighs usage 9", {{"a", 0, 9.0}, {"b", 1, 0.5}, {"c", 0, 0}}, {{1, 0, 2}, 2, {}}},
        {"equal keys keep list order", {{"a", 1, 0}, {"b", 1, 0}, {"c", 0, 0}}, {{0, 1, 2}, 2, {}}},
        {"one suggestion per application; the skipped one and the rest in list order",
         {{"v", 0, 3.5}, {"x", 4, 0}, {"y", 3, 0}, {"x", 5, 0}, {"z", 2, 0}, {"w", 1, 0}},
         {{3, 2, 4, 5, 0, 1}, 4, {1, 2, 3, 4}}},
        {"every candidate suggested: no separate section",
         {{"a", 1, 0}, {"b", 2, 0}, {"c", 0, 5}},
         {{1, 0, 2}, 0, {1}}},
        {"a usual partner past the four suggestions is still one",
         {{"a", 6, 0}, {"b", 5, 0}, {"c", 4, 0}, {"d", 3, 0}, {"e", 2, 0}},
         {{0, 1, 2, 3, 4}, 4, {0, 1, 2, 3, 4}}},
        {"usual partners among the rest", {{"a", 0, 0}, {"b", 2, 0}, {"b", 3, 0}}, {{2, 0, 1}, 1, {1, 2}}},
        {"candidates without an identifier are never skipped as duplicates",
         {{std::nullopt, 2, 0}, {std::nullopt, 1, 0}, {"c", 0, 0}},
         {{0, 1, 2}, 2, {0}}},
        {"usage that is no number counts as none", {{"a", 0, kNaN}, {"b", 1, kNaN}, {"c", 0, 4}}, {{1, 2, 0}, 2, {}}},
        {"unbounded usage ranks first", {{"a", 3, 0}, {"b", 0, kInf}, {"c", 0, 0}}, {{1, 0, 2}, 2, {0}}},
        {"no usage at all", {{"a", 0, -kInf}, {"b", 1, -kInf}, {"c", 2, 0}}, {{2, 1, 0}, 2, {2}}},
    };
    for (const auto& c : cases) EXPECT_EQ(PickerRanking::rank(c.candidates), c.result) << c.what;
    EXPECT_EQ(PickerRanking::maxSuggested, 4);
    EXPECT_EQ(PickerRanking::minUsage, 3.0);
}

TEST(PickerRanking, ManyCandidatesWithMixedUsageSortSafely) {
    // Special values among ordinary ones must leave a permutation.
    std::vector<PickerRanking::Candidate> candidates;
    // A NaN compares false with every number, so sorting by it directly would break the strict
    // weak ordering std::sort requires.
    const double usages[] = {0, 1, 3, 7, kNaN, kInf, -kInf, -1, 2.5, 1e308};
    // With 37 identifiers over 300 candidates the names repeat, so skipping duplicates is
    // exercised together with the special values.
    for (int i = 0; i < 300; ++i) candidates.push_back({"app" + std::to_string(i % 37), i % 4, usages[i % 10]});
    const auto result = PickerRanking::rank(candidates);
    std::vector<int> sorted = result.order;
    std::sort(sorted.begin(), sorted.end());
    // Once sorted, the order must read 0 to 299. A candidate lost or listed twice would shift some
    // position.
    for (int i = 0; i < 300; ++i) ASSERT_EQ(sorted[static_cast<std::size_t>(i)], i);
    EXPECT_EQ(result.suggestedCount, 4);
}

} // namespace
} // namespace halvorin
