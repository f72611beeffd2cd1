// The crash-report offer at launch: which report, once only, the prompt and
// what its buttons do, on the simulated desktop with a real reports folder.
#include "app/CrashReporter.h"

#include "engine/SharedInstance.h"
#include "platform/Version.h"
#include "support/SimDesktopFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

namespace halvorin {
namespace {

namespace fs = std::filesystem;

// Drives the shared reporter through launches, prompts and direct calls, then reads the outcome
// from the simulated desktop and the stored defaults. A test first sets the last-seen date and
// writes dated report files, then runs the launch check and moves the virtual clock past the
// two-second delay before it looks for an alert. Alerts stay in the shown list after a button is
// pressed, so its size counts the prompts of the whole test. A second launch is just another
// launch check on the same reporter.
constexpr double kNow = 1'800'000'000; // the virtual wall clock at the start

class CrashReporterTest : public test::SimDesktopFixture {
protected:
    // The base fixture comes first because the lines after it use its desktop. The clock is set
    // before any test body runs, so stored dates can be compared with kNow exactly.
    void SetUp() override {
        SimDesktopFixture::SetUp();
        desktop.mainQueue().setWallClockEpoch(kNow);
        addStandardScreen();
        // mkdtemp writes the unique name over the X's, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/halvorin-reports-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_dir = pattern;
        desktop.crashReports = m_dir;
    }
    // Dropping the shared instances keeps one test's reporter out of the next, and it happens
    // before the base fixture is torn down.
    void TearDown() override {
        fs::remove_all(m_dir);
        resetSharedInstances();
        SimDesktopFixture::TearDown();
    }

    static CrashReporter& reporter() { return CrashReporter::shared(); }

    // A report file dated `date` (seconds since 1970).
    fs::path writeReport(const std::string& name, double date, const std::string& text = "report text") {
        auto path = m_dir / name;
        // The temporary stream closes at the end of this statement. A stream still open could
        // flush later and overwrite the file time set below.
        std::ofstream(path) << text;
        // File times may count from another epoch than system time, so the date is turned into an
        // offset from the real present and added to the file clock's present. The two clocks are
        // read at slightly different moments, so a report's date is only approximate.
        auto since = std::chrono::duration_cast<fs::file_time_type::duration>(std::chrono::duration<double>(
            date - std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count()));
        fs::last_write_time(path, fs::file_time_type::clock::now() + since);
        return path;
    }
    void seen(double date) { platform::defaults().set(CrashReporter::lastSeenKey, date); }
    // Empty both when nothing is stored and when the stored value is not a number.
    std::optional<double> storedSeen() {
        auto v = platform::defaults().object(CrashReporter::lastSeenKey);
        return v && v->is_number() ? std::optional(v->get<double>()) : std::nullopt;
    }
    platform::RecordingSharing& sharing() { return dynamic_cast<platform::RecordingSharing&>(desktop.sharing()); }

    fs::path m_dir;
};

// No last-seen date is stored here, which is what makes this a first launch. The five seconds are
// well past the prompt delay.
TEST_F(CrashReporterTest, TheFirstLaunchOnlyRecordsTheTimeEvenWithReportsOnDisk) {
    writeReport("halvorin-a.crash", kNow - 100);
    reporter().checkAtLaunch();
    EXPECT_EQ(storedSeen(), kNow);
    advance(5);
    EXPECT_TRUE(desktop.alerts().shown().empty());
}

TEST_F(CrashReporterTest, TheNewestReportIsOfferedOnceTwoSecondsLater) {
    seen(kNow - 1000);
    writeReport("halvorin-old.crash", kNow - 500);
    writeReport("halvorin-new.crash", kNow - 100);
    // The newest file of all, but without the halvorin- prefix. Were it taken, the stored date
    // would be kNow - 10 instead of kNow - 100.
    writeReport("other-newest.crash", kNow - 10);
    reporter().checkAtLaunch();
    EXPECT_NEAR(*storedSeen(), kNow - 100, 0.01) << "marked as seen before the prompt";
    advance(1.99);
    EXPECT_TRUE(desktop.alerts().shown().empty());
    advance(0.01);
    ASSERT_EQ(desktop.alerts().shown().size(), 1u);
    const auto& alert = desktop.alerts().shown().front();
    EXPECT_EQ(alert.message, "Halvorin quit unexpectedly last time");
    EXPECT_EQ(alert.buttons, (std::vector<std::string>{"Copy Report", "Show in File Manager", "Not Now"}))
        << "no e-mail without a support address";
    desktop.alerts().press("Not Now");

    reporter().checkAtLaunch(); // the next launch
    advance(3);
    EXPECT_EQ(desktop.alerts().shown().size(), 1u) << "older reports are past the seen date";
}

// An uncapped date would hide every report of the coming day. With the cap, the file's date is
// still later than the stored one at the second launch, twelve seconds on, so comparing dates
// alone would offer it again.
TEST_F(CrashReporterTest, AFutureReportIsOfferedOnceAndTheSeenDateIsCappedAtNow) {
    seen(kNow - 1000);
    writeReport("halvorin-future.crash", kNow + 86400);
    reporter().checkAtLaunch();
    EXPECT_EQ(storedSeen(), kNow);
    advance(2);
    EXPECT_EQ(desktop.alerts().shown().size(), 1u);
    desktop.alerts().press("Not Now");
    advance(10);
    reporter().checkAtLaunch();
    advance(3);
    EXPECT_EQ(desktop.alerts().shown().size(), 1u) << "offered once, not at every launch";
}

TEST_F(CrashReporterTest, ASeenDateThatIsNoDateReadsAsTheDistantPast) {
    platform::defaults().set(CrashReporter::lastSeenKey, "yesterday");
    // Dated 1000 seconds after 1970, so it is pending only if the unreadable date counts as
    // earlier still.
    writeReport("halvorin-a.crash", 1000);
    EXPECT_EQ(reporter().pendingReport(), m_dir / "halvorin-a.crash");
}

TEST_F(CrashReporterTest, CopyPutsDiagnosticsAnEmptyLineAndTheReportOnTheClipboard) {
    struct Case {
        const char* what;
        std::string text;
        std::string expectedTail;
    };
    // Ten characters over the limit, enough to force the cut.
    std::string big(CrashReporter::kReportLimit + 10, 'x');
    for (const auto& c :
         {Case{"small", "line 1\nline 2", "\n\nline 1\nline 2"}, Case{"large", big, "[The report was cut here"}}) {
        auto path = writeReport("halvorin-copy.crash", kNow - 1, c.text);
        reporter().copy(path);
        auto copied = desktop.pasteboard().string().value_or("");
        EXPECT_TRUE(copied.starts_with(reporter().diagnostics() + "\n\n")) << c.what;
        EXPECT_NE(copied.find(c.expectedTail), std::string::npos) << c.what;
        // The 4096 characters leave room for the diagnostics and the cut notice on top of the
        // report text.
        EXPECT_LT(copied.size(), CrashReporter::kReportLimit + 4096) << c.what;
    }
    reporter().copy(m_dir / "missing.crash");
    EXPECT_EQ(desktop.pasteboard().string(), reporter().diagnostics() + "\n\n" + (m_dir / "missing.crash").string())
        << "an unreadable report is copied as its path";
}

TEST_F(CrashReporterTest, TheButtonsCopyAndRevealTheReport) {
    seen(kNow - 1000);
    auto path = writeReport("halvorin-a.crash", kNow - 1);
    reporter().checkAtLaunch();
    advance(2);
    desktop.alerts().press("Copy Report");
    EXPECT_TRUE(desktop.pasteboard().string().value_or("").ends_with("report text"));

    reporter().prompt(path);
    desktop.alerts().press("Show in File Manager");
    EXPECT_EQ(sharing().revealed, std::vector<fs::path>{path});
    EXPECT_EQ(desktop.alerts().shown().size(), 2u) << "shown: nothing more to say";

    // Nothing on this desktop shows files or opens folders: the user is told
    // where the report is, and can still copy it.
    sharing().fileManagerAvailable = false;
    // Emptied so that the last check cannot pass on the text copied at the start of the test.
    desktop.pasteboard().setString("");
    reporter().prompt(path);
    desktop.alerts().press("Show in File Manager");
    // One alert from launch, two from the direct prompts, and the one that says where the report
    // is.
    ASSERT_EQ(desktop.alerts().shown().size(), 4u);
    const platform::Alert& told = desktop.alerts().shown().back();
    EXPECT_EQ(told.message, "No file manager could show the crash report");
    EXPECT_NE(told.informativeText.find(path.string()), std::string::npos) << told.informativeText;
    desktop.alerts().press("Copy Report");
    EXPECT_TRUE(desktop.pasteboard().string().value_or("").ends_with("report text"));
}

TEST_F(CrashReporterTest, EmailFallsBackToCopyingWithoutAnAddress) {
    auto path = writeReport("halvorin-a.crash", kNow - 1);
    reporter().email(path);
    EXPECT_TRUE(sharing().drafts.empty());
    EXPECT_TRUE(desktop.pasteboard().string().value_or("").ends_with("report text"));
}

TEST_F(CrashReporterTest, TheVersionNamesTheBuild) {
    auto version = reporter().version();
    EXPECT_TRUE(version.starts_with(std::string(info::kVersion) + " (")) << version;
    EXPECT_TRUE(version.ends_with(")")) << version;
}

} // namespace
} // namespace halvorin
