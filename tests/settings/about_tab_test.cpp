// The About tab's version line: the build's version and number, a question
// mark for either one the build did not give.
#include "settings/AboutTab.h"

#include <gtest/gtest.h>

namespace halvorin {
namespace {

TEST(AboutTabTest, TheVersionLineShowsAQuestionMarkForWhatTheBuildDidNotGive) {
    struct Case {
        const char* version;
        const char* build;
        const char* line;
    };
    const Case cases[] = {
        {"0.1.0", "412", "Version 0.1.0 (412)"},
        {"0.1.0", "", "Version 0.1.0 (?)"},
        {"", "", "Version ? (?)"},
    };
    for (const auto& c : cases) EXPECT_EQ(AboutTab::versionLine(c.version, c.build), c.line);
}

} // namespace
} // namespace halvorin
