// The stand-ins' trace stays bounded however long the program runs.
#include "engine/StandInTrace.h"

#include <gtest/gtest.h>

namespace halvorin {
namespace {

TEST(StandInTrace, KeepsTheNewestCallsAndNeverMoreThanItsLimit) {
    standInTrace().clear();
    const std::size_t total = 3 * kStandInTraceLimit + 7;
    std::size_t largest = 0;
    for (std::size_t i = 0; i < total; ++i) {
        recordStandIn("call " + std::to_string(i));
        largest = std::max(largest, standInTrace().size());
    }
    EXPECT_LE(largest, kStandInTraceLimit);
    ASSERT_GE(standInTrace().size(), kStandInTraceLimit / 2);
    // The newest calls, oldest first and without a gap.
    const std::size_t first = total - standInTrace().size();
    for (std::size_t k = 0; k < standInTrace().size(); ++k)
        ASSERT_EQ(standInTrace()[k], "call " + std::to_string(first + k)) << k;
    standInTrace().clear();
}

} // namespace
} // namespace halvorin
