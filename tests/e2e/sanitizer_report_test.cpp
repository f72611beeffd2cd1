// Which program logs hold a sanitizer report: what the end-to-end fixture
// fails a test on after stopping the real program.
#include "e2e/support/RealProgram.h"

#include <gtest/gtest.h>

namespace halvorin::e2e {
namespace {

TEST(SanitizerReport, FindsErrorsLeaksAndUndefinedBehaviourButNotOrdinaryLines) {
    struct Case {
        const char* log;
        std::optional<std::string> report;
    };
    const Case cases[] = {
        {"halvorin: ready\n", std::nullopt},
        {"", std::nullopt},
        {"halvorin: ready\n==4711==ERROR: AddressSanitizer: heap-use-after-free on address 0x6020\n",
         "==4711==ERROR: AddressSanitizer: heap-use-after-free on address 0x6020"},
        {"\n==12==ERROR: LeakSanitizer: detected memory leaks\n\nDirect leak of 40 byte(s)\n",
         "==12==ERROR: LeakSanitizer: detected memory leaks"},
        {"core/Rect.cpp:12:5: runtime error: signed integer overflow\n",
         "core/Rect.cpp:12:5: runtime error: signed integer overflow"},
        {"SUMMARY: UndefinedBehaviorSanitizer: undefined-behavior core/Rect.cpp:12:5\n",
         "SUMMARY: UndefinedBehaviorSanitizer: undefined-behavior core/Rect.cpp:12:5"},
        // A window title or a path that merely mentions the word is no report.
        {"halvorin: moved \"AddressSanitizer notes.txt - Editor\"\n", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(sanitizerReport(c.log), c.report) << c.log;
}

} // namespace
} // namespace halvorin::e2e
