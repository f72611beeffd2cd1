// The usage tracker on the simulated desktop: loading "appUsage", counting activations and picks, decay, the delayed
// save and pruning.
#include "picker/UsageTracker.h"
#include "platform/Version.h"
#include "support/EngineFixture.h"

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace halvorin {
namespace {

// These tests drive the shared usage tracker through a simulated desktop whose clock moves only
// when a test advances it, so decay and save delays can be checked to the second. Input reaches
// the tracker as stored settings, direct calls to record, posted activation notifications or a
// settings file edited by hand. Results are read back from its scores in memory and from the
// "appUsage" value. Settings are put in place before a test first asks for the tracker, and
// resetting the shared instances gives the next request a new one.
constexpr double kDay = 86400;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

using Scores = std::map<std::string, Frecency>;
using Json = platform::DefaultsValue;

class UsageTrackerTest : public test::EngineFixture {
protected:
    // Reads the main queue's wall clock, the time base that the recorded update times are compared
    // with.
    double now() { return desktop.mainQueue().wallClock(); }
    // Empty while nothing is stored under the key, which lets a test tell "never saved" from
    // "saved as empty".
    std::optional<Json> stored() { return desktop.defaults().object("appUsage"); }
    // The process ID travels as text, so the tracker has to parse it and look up the running
    // application itself.
    void activate(std::int32_t pid) {
        desktop.workspaceCenter().post(platform::notification::kDidActivateApplication, {{"pid", std::to_string(pid)}});
    }
};

TEST_F(UsageTrackerTest, LoadsTheStoredScoresOfTheRightShape) {
    struct Case {
        const char* what;
        std::optional<Json> stored;
        Scores scores;
    };
    // Rejected entries sit beside a valid one where possible, so dropping the whole dictionary
    // would fail the case too. A score of 0 is the lowest one accepted, and a list must hold
    // exactly two numbers.
    const std::vector<Case> cases{
        {"nothing stored", std::nullopt, {}},
        {"not a dictionary", Json("text"), {}},
        {"a list", Json::array({1, 2}), {}},
        {"pairs of numbers", Json{{"a", {2.5, 1000}}, {"b", {1, 2}}}, {{"a", {2.5, 1000}}, {"b", {1, 2}}}},
        {"three numbers, one or none are left out",
         Json{{"a", {1, 2, 3}}, {"b", Json::array({4})}, {"c", {5, 6}}, {"d", Json::array()}},
         {{"c", {5, 6}}}},
        // One damaged entry costs only itself, never the others.
        {"a list of texts is left out", Json{{"a", {"x", "y"}}, {"c", {5, 6}}}, {{"c", {5, 6}}}},
        {"a value that is no list is left out", Json{{"a", 5}, {"c", {5, 6}}}, {{"c", {5, 6}}}},
        {"Booleans are no numbers", Json{{"a", {true, 1}}, {"c", {5, 6}}}, {{"c", {5, 6}}}},
        // Damaged values would upset every sort that uses them.
        {"scores that are no finite, non-negative number are left out",
         Json{{"nan", {kNaN, 0}}, {"inf", {kInf, 0}}, {"neg", {-1, 0}}, {"ok", {0, 0}}},
         {{"ok", {0, 0}}}},
        {"times that are not finite are left out",
         Json{{"nan", {1, kNaN}}, {"inf", {1, -kInf}}, {"ok", {1, 7}}},
         {{"ok", {1, 7}}}},
    };
    for (const auto& c : cases) {
        // The reset comes before the settings change, so that the next call to shared() builds a
        // tracker that loads this case's value.
        resetSharedInstances();
        if (c.stored) desktop.defaults().set("appUsage", *c.stored);
        else desktop.defaults().remove("appUsage");
        // The comparison is exact: loading keeps the raw score and its old time, such as 2.5 at
        // 1000, and applies no decay.
        EXPECT_EQ(UsageTracker::shared().scores(), c.scores) << c.what;
        // Loading is not a change, even when damaged entries were left out, so it must not cause a
        // write.
        EXPECT_FALSE(UsageTracker::shared().saveScheduled()) << c.what;
    }
}

TEST_F(UsageTrackerTest, RecordAddsTheWeightNowAndDecaysOverVirtualTime) {
    auto& tracker = UsageTracker::shared();
    const double t0 = now();
    tracker.record("org.example.mail", UsageTracker::kPickWeight);
    EXPECT_EQ(tracker.scores().at("org.example.mail"), Frecency(3.0, t0)) << "a new entry starts at the weight";

    struct Step {
        double after; // seconds of virtual time since the previous step
        double value;
    };
    // The half-life is 259200 s, or three days. After 1 s the 3.0 is about 2.999992; the second
    // step completes three days and gives 1.5, the third completes six and gives 0.75.
    const std::vector<Step> steps{{1, 3.0 * std::exp2(-1 / 259200.0)}, {3 * kDay - 1, 1.5}, {3 * kDay, 0.75}};
    for (const auto& s : steps) {
        advance(s.after);
        EXPECT_NEAR(tracker.scores().at("org.example.mail").value(now()), s.value, 1e-9) << s.after;
    }
    // Asks for the value at an earlier moment than now, which works because reading a value leaves
    // the stored score and time as they were.
    EXPECT_LT(tracker.scores().at("org.example.mail").value(t0 + 1), 3.0) << "a second later: below the minimum";

    // Recording on an existing entry first decays it to the present and then adds the weight: 0.75
    // + 1 = 1.75, with the time moved to now.
    tracker.record("org.example.mail", UsageTracker::kActivationWeight);
    EXPECT_NEAR(tracker.scores().at("org.example.mail").score, 1.75, 1e-9);
    EXPECT_EQ(tracker.scores().at("org.example.mail").updated, now());
}

TEST_F(UsageTrackerTest, RecordIgnoresNoIdentifierOurOwnAndWeightsThatAreNoNumber) {
    auto& tracker = UsageTracker::shared();
    tracker.record(std::nullopt, 3.0);
    tracker.record(std::string(), 3.0);
    tracker.record(std::string(info::kIdentifier), 3.0);
    tracker.record("org.example.mail", kNaN);
    tracker.record("org.example.mail", kInf);
    EXPECT_TRUE(tracker.scores().empty());
    EXPECT_FALSE(tracker.saveScheduled());
    // An ignored call must leave no timer on the queue either.
    EXPECT_EQ(desktop.mainQueue().pendingCount(), 0u);
}

TEST_F(UsageTrackerTest, SavesOnceFiveSecondsAfterTheFirstChange) {
    auto& tracker = UsageTracker::shared();
    tracker.record("org.example.mail", 3.0);
    EXPECT_TRUE(tracker.saveScheduled());
    advance(2);
    const double t1 = now();
    tracker.record("org.example.notes", 1.0);
    // Now 4.75 s after the first change. The later changes must not restart the delay, or the save
    // would miss the 5 s mark checked below.
    advance(2.75);
    const double t2 = now();
    tracker.record("org.example.mail", 1.0);
    EXPECT_FALSE(stored()) << "nothing written before 5 s";
    EXPECT_EQ(desktop.mainQueue().pendingCount(), 1u) << "one save for all three changes";

    advance(0.25);
    EXPECT_FALSE(tracker.saveScheduled());
    // Taken from the tracker because the 3.0 had decayed for 4.75 s before 1.0 was added, which
    // leaves it slightly under 4.
    const double mailScore = tracker.scores().at("org.example.mail").score;
    EXPECT_EQ(stored(), (Json{{"org.example.mail", {mailScore, t2}}, {"org.example.notes", {1.0, t1}}}))
        << "raw score and time of each entry";

    // No second write without a change: a marker put in its place stays.
    desktop.defaults().set("appUsage", "marker");
    // Far longer than the save delay, so a repeating save would have replaced the marker.
    advance(60);
    EXPECT_EQ(stored(), Json("marker"));

    // A change after a finished save starts a new full delay of 5 s.
    tracker.record("org.example.notes", 1.0);
    advance(4.75);
    EXPECT_EQ(stored(), Json("marker"));
    advance(0.25);
    ASSERT_TRUE(stored() && stored()->is_object());
    // Both entries are written again, so the marker did not displace the scores held in memory.
    EXPECT_EQ(stored()->size(), 2u);
}

TEST_F(UsageTrackerTest, ScoresEditedByHandAreNeverSavedOver) {
    auto& tracker = UsageTracker::shared();
    tracker.record("org.example.mail", 3.0);
    // Lets the first save finish, so the file holds a mail score that a wrong merge could bring
    // back.
    advance(5);
    ASSERT_TRUE(stored() && stored()->contains("org.example.mail"));
    const double t = now();
    // The second entry is text instead of a pair. Its absence from the file later shows that the
    // tracker loaded the edit and wrote back what it kept.
    const Json edited = {{"org.example.notes", {7.0, t}}, {"org.example.term", "damaged"}};

    struct Case {
        const char* name;
        double editAfter; // seconds after the change in memory
    };
    // The watch takes the edit in 0.1 s after it; the save comes 5 s after
    // the change in memory, and finds the edit itself when it is sooner.
    for (const Case& c : {Case{"noticed before the save", 0}, Case{"found by the save", 4.95}}) {
        SCOPED_TRACE(c.name);
        tracker.record("org.example.mail", 1.0);
        advance(c.editAfter);
        desktop.editSettingsByHand([&](Json& file) { file["appUsage"] = edited; });
        // Ends exactly at the save. In the second case only 0.05 s remain, less than the 0.1 s the
        // watch needs, so the save has to detect the edit itself.
        advance(UsageTracker::kSaveDelay - c.editAfter);
        // Only the damaged entry is gone; the old scores did not come back.
        EXPECT_EQ(desktop.settingsFile()["appUsage"], (Json{{"org.example.notes", {7.0, t}}}));
        EXPECT_EQ(tracker.scores(), (Scores{{"org.example.notes", Frecency(7.0, t)}}));
        advance(1);
    }
}

// Pruning goes by the decayed value, not by age: after 20 days a score of 1 is about 0.0098 and
// goes, while 10 is about 0.098 and stays. At 19.9 days a score of 1 is still about 0.01007.
TEST_F(UsageTrackerTest, SaveDropsEntriesDecayedToOneHundredthOrLess) {
    const double t = now();
    // A score of 1 falls to 0.01 after log2(100) half-lives, about 19.93 days.
    desktop.defaults().set("appUsage", Json{{"recent", {1.0, t - 19.9 * kDay}},
                                            {"old", {1.0, t - 20 * kDay}},
                                            {"high", {10.0, t - 20 * kDay}},
                                            {"zero", {0.0, t}}});
    auto& tracker = UsageTracker::shared();
    EXPECT_EQ(tracker.scores().size(), 4u) << "nothing is dropped at loading";
    // Loading schedules no save, so a change is needed to bring about the one that prunes.
    tracker.record("org.example.mail", 1.0);
    advance(5);
    EXPECT_EQ(tracker.scores().size(), 3u);
    // Surviving entries keep their original score and time. Writing decayed scores with the old
    // times would count the decay twice at the next load.
    EXPECT_EQ(
        stored(),
        (Json{{"recent", {1.0, t - 19.9 * kDay}}, {"high", {10.0, t - 20 * kDay}}, {"org.example.mail", {1.0, t}}}));
}

TEST_F(UsageTrackerTest, CountsActivationsOfRegularApplicationsOnceStarted) {
    addApp(201, "Mail");
    desktop.addApplication(202, "org.example.helper", "Helper", platform::ActivationPolicy::accessory);
    desktop.addApplication(203, "org.example.daemon", "Daemon", platform::ActivationPolicy::prohibited);
    desktop.addApplication(204, "", "Nameless");
    // Carries the program's identifier under a foreign process ID, so comparing process IDs alone
    // would not recognise it.
    desktop.addApplication(205, info::kIdentifier, "Halvorin copy");
    desktop.addApplication(desktop.workspace().ownPid(), "halvorin", "Halvorin");

    auto& tracker = UsageTracker::shared();
    activate(201);
    EXPECT_TRUE(tracker.scores().empty()) << "not started";

    tracker.start();
    tracker.start(); // a second start adds no second observer
    EXPECT_TRUE(tracker.isStarted());

    struct Case {
        const char* what;
        platform::UserInfo info;
        bool counted;
    };
    const std::vector<Case> cases{
        {"a regular application", {{"pid", "201"}}, true},
        {"an accessory application", {{"pid", "202"}}, false},
        {"a background-only one", {{"pid", "203"}}, false},
        {"an application without an identifier", {{"pid", "204"}}, false},
        {"one with our identifier", {{"pid", "205"}}, false},
        {"our own process, whatever its identifier", {{"pid", std::to_string(desktop.workspace().ownPid())}}, false},
        {"a process that is not running", {{"pid", "999"}}, false},
        {"a pid that is no number", {{"pid", "20x"}}, false},
        {"no pid", {}, false},
    };
    for (const auto& c : cases) {
        // A new tracker for each case starts from zero. No virtual time passes in the loop, so the
        // counted case never gets saved and cannot reach the next one.
        resetSharedInstances();
        UsageTracker::shared().start();
        desktop.workspaceCenter().post(platform::notification::kDidActivateApplication, c.info);
        EXPECT_EQ(UsageTracker::shared().scores().size(), c.counted ? 1u : 0u) << c.what;
        if (c.counted) {
            EXPECT_EQ(UsageTracker::shared().scores().at("org.example.mail"), Frecency(1.0, now()));
        }
    }

    resetSharedInstances();
    auto& again = UsageTracker::shared();
    again.start();
    again.start();
    activate(201);
    activate(201);
    // Exactly 2.0, since the clock stands still between the two activations. A second observer
    // from the repeated start would have made it 4.
    EXPECT_DOUBLE_EQ(again.scores().at("org.example.mail").score, 2.0) << "one count per activation";
    desktop.workspaceCenter().post(platform::notification::kDidLaunchApplication, {{"pid", "201"}});
    EXPECT_DOUBLE_EQ(again.scores().at("org.example.mail").score, 2.0) << "launches are not activations";
}

TEST_F(UsageTrackerTest, AGoneTrackerLeavesNoObserverOrSaveBehind) {
    addApp(201, "Mail");
    UsageTracker::shared().start();
    UsageTracker::shared().record("org.example.notes", 1.0);
    // Drops the tracker while it has both an observer and a pending save. The test does not call
    // shared() after this, as that would create a new tracker.
    resetSharedInstances();
    activate(201);
    // Twice the save delay, so a save left on the queue would have run by now.
    advance(10);
    EXPECT_FALSE(stored()) << "the pending save went with the tracker";
    EXPECT_EQ(desktop.mainQueue().pendingCount(), 0u);
}

} // namespace
} // namespace halvorin
