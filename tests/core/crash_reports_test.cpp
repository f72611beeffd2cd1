// Which crash report is offered: names, dates and ties.
#include "core/CrashReports.h"

#include <gtest/gtest.h>

using halvorin::CrashReports::File;
using halvorin::CrashReports::newest;

namespace {

// One row of the name table. The file name alone decides the outcome, because the test gives each
// row the same date.
struct NameCase {
    const char* name;
    bool offered;
};

class CrashReportNames : public testing::TestWithParam<NameCase> {};

TEST_P(CrashReportNames, OnlyThisProgramsReportsMatch) {
    // Date 200 is later than the cutoff of 100, so a row that is not offered was turned down for
    // its name.
    auto result = newest({{GetParam().name, 200}}, "halvorin", 100);
    EXPECT_EQ(result.has_value(), GetParam().offered) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Table, CrashReportNames,
                         testing::Values(NameCase{"halvorin-2026-12-17-120000.crash", true},
                                         NameCase{"halvorin_2026-12-17.ips", true}, NameCase{"halvorin-.crash", true},
                                         NameCase{"halvorin.crash", false},       // no separator
                                         NameCase{"halvorinX-1.crash", false},    // anything but - or _
                                         NameCase{"Halvorin-1.crash", false},     // case differs
                                         NameCase{"halvorin-1.CRASH", false},     // case differs
                                         NameCase{"halvorin-1.crash.txt", false}, // wrong ending
                                         NameCase{"other-1.crash", false},        // another program
                                         NameCase{"halvorin-", false},            // no ending
                                         NameCase{".halvorin-1.crash", false}));  // hidden, other prefix

// The cutoff itself does not count: 100 against 100 gives nothing, while 100.5 is enough, so dates
// must not be cut to whole seconds before comparing.
TEST(CrashReportDates, OnlyReportsStrictlyNewerThanTheLastSeenCount) {
    EXPECT_FALSE(newest({{"halvorin-a.crash", 100}}, "halvorin", 100));
    EXPECT_TRUE(newest({{"halvorin-a.crash", 100.5}}, "halvorin", 100));
    EXPECT_FALSE(newest({}, "halvorin", 0));
}

// Of this program's files, 150 gives way to 300, and the second 300 must not replace the first, so
// a later file wins by a strictly greater date. The 900 belongs to another program and must be
// passed over before dates are compared.
TEST(CrashReportDates, TheNewestWinsAndTheFirstListedOnTies) {
    std::vector<File> files = {{"halvorin-old.crash", 150},
                               {"halvorin-tie1.crash", 300},
                               {"other-newer.crash", 900},
                               {"halvorin-tie2.ips", 300},
                               {"halvorin-mid.ips", 200}};
    EXPECT_EQ(newest(files, "halvorin", 100)->name, "halvorin-tie1.crash");
    // With the cutoff at 300 both tied reports count as seen, and the other program's 900 must not
    // fill in for them.
    EXPECT_EQ(newest(files, "halvorin", 300), std::nullopt);
}

} // namespace
