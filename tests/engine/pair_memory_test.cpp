// The pair memory in the settings store: pairing counts and divider ratios,
// side by side and stacked kept apart, bad stored values ignored without
// losing the good ones.
#include "engine/PairMemory.h"
#include "support/SnapGroupsFixture.h"

#include <gmock/gmock.h>

#include <cmath>
#include <limits>

namespace halvorin {
namespace {

using PairMemory::Seam;
using Json = nlohmann::json;

// Tests call PairMemory and then compare the raw dictionaries in the settings store. Keys have the
// form "first|second", built from the applications' identifiers, so each direction of a pair has
// its own entry.
class PairMemoryTest : public test::SnapGroupsFixture {
protected:
    // A missing key, or a value that is no dictionary, comes back as JSON null. Comparing with an
    // empty object therefore proves that an emptied dictionary was stored.
    Json stored(std::string_view key) { return desktop.defaults().object(key).value_or(Json()); }
    const std::optional<std::string> editorId = "org.example.editor", browserId = "org.example.browser";
};

TEST_F(PairMemoryTest, RecordingCountsEveryOrderedPairOfDifferentApplications) {
    // This application has an empty identifier, so its window cannot form a key and must add
    // nothing to the counts.
    desktop.addApplication(60, "", "Unnamed");
    auto [editor, axEditor] = open(kEditor, kLeft);
    auto [browser, axBrowser] = open(kBrowser, Rect(720, 25, 720, 437));
    // A second window of the same application makes the test distinguish counting windows from
    // counting applications.
    auto [browser2, axBrowser2] = open(kBrowser, Rect(720, 462, 720, 438));
    auto [unnamed, axUnnamed] = open(60, Rect(10, 10, 10, 10));
    // No application with pid 99 was added, so this window stands for one whose application has
    // gone and whose identifier can't be found.
    const auto gone = AXWindow::make(platform::AXElement{platform::AXElement::Kind::window, 99, 5, 0}, 99);
    // Counts this program never wrote are dropped; the others are kept.
    set("pairCounts", Json{{"org.a|org.b", 5}, {"x|y", "three"}, {"c|d", -1}, {"e|f", 1.5}, {"g|h", nullptr}});

    PairMemory::record({axEditor, axBrowser, axBrowser2, axUnnamed, gone});
    // The editor's window pairs with each of the two browser windows, giving 2 in either
    // direction. The two browser windows make no pair with each other, and the unnamed and
    // vanished windows add no entry.
    EXPECT_EQ(stored("pairCounts"), (Json{{"org.a|org.b", 5},
                                          {"org.example.editor|org.example.browser", 2},
                                          {"org.example.browser|org.example.editor", 2}}));
    // The windows are passed in the opposite order, yet the editor's entry still rises from 2 to
    // 3: one call counts both directions.
    PairMemory::record({axBrowser, axEditor});
    EXPECT_EQ(stored("pairCounts")["org.example.editor|org.example.browser"], 3);

    set("pairCounts", "not a dictionary");
    PairMemory::record({axEditor, axBrowser});
    EXPECT_EQ(stored("pairCounts"),
              (Json{{"org.example.editor|org.example.browser", 1}, {"org.example.browser|org.example.editor", 1}}));
}

// Each orientation has its own dictionary, and a ratio belongs to one ordered pair. Writing or
// forgetting one entry must leave the other orientation alone.
TEST_F(PairMemoryTest, RatiosAreKeptPerOrderedPairAndOrientation) {
    PairMemory::setRatio(0.6, editorId, browserId, Seam::vertical);
    PairMemory::setRatio(0.3, editorId, browserId, Seam::horizontal);
    EXPECT_EQ(PairMemory::ratio(editorId, browserId, Seam::vertical), 0.6);
    EXPECT_EQ(PairMemory::ratio(editorId, browserId, Seam::horizontal), 0.3)
        << "a top/bottom split never becomes a side-by-side one";
    // The reversed pair is not worked out as 1 - 0.6 = 0.4; it has no ratio until one is stored
    // for it.
    EXPECT_EQ(PairMemory::ratio(browserId, editorId, Seam::vertical), std::nullopt) << "the reversed pair";
    EXPECT_EQ(stored("pairRatios"), (Json{{"org.example.editor|org.example.browser", 0.6}}));
    EXPECT_EQ(stored("stackedPairRatios"), (Json{{"org.example.editor|org.example.browser", 0.3}}));

    // A near-even split forgets the pair.
    PairMemory::setRatio(0.52, editorId, browserId, Seam::vertical);
    // 0.52 is only 0.02 from an even split, so the stored 0.6 is erased. Merely skipping the write
    // would leave the old ratio in force.
    EXPECT_EQ(PairMemory::ratio(editorId, browserId, Seam::vertical), std::nullopt);
    EXPECT_EQ(stored("pairRatios"), Json::object());
    EXPECT_EQ(PairMemory::ratio(editorId, browserId, Seam::horizontal), 0.3);

    // Missing identifiers store and find nothing.
    PairMemory::setRatio(0.7, std::nullopt, browserId, Seam::vertical);
    PairMemory::setRatio(0.7, editorId, std::nullopt, Seam::vertical);
    EXPECT_EQ(stored("pairRatios"), Json::object());
    // The stacked dictionary still holds a ratio for the editor and browser, but a lookup without
    // the first identifier must not match it.
    EXPECT_EQ(PairMemory::ratio(std::nullopt, browserId, Seam::horizontal), std::nullopt);
}

TEST_F(PairMemoryTest, ARatioThatIsNoShareOfAPairIsRefusedAndTheStoreStaysReadable) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    PairMemory::setRatio(0.6, editorId, browserId, Seam::vertical);
    // The ends 0 and 1 are refused too, as they would leave one side nothing. NaN needs care
    // because each ordered comparison with it is false, and JSON can't represent NaN or infinity
    // as numbers.
    for (double bad : {nan, inf, -inf, 0.0, 1.0, -0.2, 1.4}) {
        PairMemory::setRatio(bad, "org.example.mail", browserId, Seam::vertical);
        // The bad value is offered for a different pair, so this comparison catches both an entry
        // added for it and damage to the good one.
        EXPECT_EQ(stored("pairRatios"), (Json{{"org.example.editor|org.example.browser", 0.6}})) << bad;
        EXPECT_EQ(PairMemory::ratio(editorId, browserId, Seam::vertical), 0.6) << bad;
    }
}

TEST_F(PairMemoryTest, BadStoredRatiosAreIgnoredWithoutLosingTheGoodOnes) {
    set("pairRatios", Json{{"a|b", 0.6}, {"c|d", nullptr}, {"e|f", "x"}, {"g|h", 1.4}});
    EXPECT_EQ(PairMemory::ratio("a", "b", Seam::vertical), 0.6);
    // The second name is the letter after the first, giving the pairs c|d, e|f and g|h: a null, a
    // string and a number outside the range.
    for (const char* first : {"c", "e", "g"})
        EXPECT_EQ(PairMemory::ratio(first, std::string(1, char(first[0] + 1)), Seam::vertical), std::nullopt) << first;
    PairMemory::setRatio(0.7, "i", "j", Seam::vertical);
    // Saving writes back only the entries that could be read, so the first new ratio also clears
    // the three bad ones from the store.
    EXPECT_EQ(stored("pairRatios"), (Json{{"a|b", 0.6}, {"i|j", 0.7}}));

    // Stored before orientations were kept apart: read as side by side.
    set("pairRatios", Json{{"a|b", 0.3}});
    EXPECT_EQ(PairMemory::ratio("a", "b", Seam::vertical), 0.3);
    EXPECT_EQ(PairMemory::ratio("a", "b", Seam::horizontal), std::nullopt);

    // A value that is no dictionary counts as empty and is replaced.
    set("stackedPairRatios", "garbage");
    EXPECT_EQ(PairMemory::ratio("a", "b", Seam::horizontal), std::nullopt);
    // The write must succeed although the stored value is a plain string, which is replaced by a
    // new dictionary.
    PairMemory::setRatio(0.25, "a", "b", Seam::horizontal);
    EXPECT_EQ(stored("stackedPairRatios"), (Json{{"a|b", 0.25}}));
}

} // namespace
} // namespace halvorin
