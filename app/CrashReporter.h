// The offer, at launch, of a crash report of an earlier run that the user has
// not been offered yet: e-mail it, copy it, or show it in the file manager.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace halvorin {

// "<version> (<build number>)", "?" for what the build did not define.
std::string programVersion();
// Installs the fatal-signal handler that writes the reports this offers.
void installCrashReports();

class CrashReporter {
public:
    static constexpr const char* lastSeenKey = "lastCrashReportSeen";
    // The name of the report offered last. A report dated in the future
    // (a clock set back) stays newer than every "seen" date until that date
    // passes; its name keeps it from being offered at every launch.
    static constexpr const char* lastOfferedKey = "lastCrashReportOffered";
    // The most of a report that goes on the clipboard.
    static constexpr std::size_t kReportLimit = std::size_t{256} * 1024;

    static CrashReporter& shared();
    CrashReporter();

    // Where our fatal-signal handler writes the reports (the platform says).
    const std::filesystem::path reportsDirectory;

    // On the first run stores the time and stops; otherwise marks the newest
    // report not yet offered as seen and prompts for it 2.0 s later.
    void checkAtLaunch();
    // The date stored under "lastCrashReportSeen" (seconds since 1970), or
    // the distant past when it is missing or not a date.
    double lastSeen() const;
    std::optional<std::filesystem::path> pendingReport() const;
    // Moves "lastCrashReportSeen" forward to the report's date, capped at now.
    void markSeen(const std::filesystem::path& report);
    void prompt(const std::filesystem::path& report);
    void email(const std::filesystem::path& report);
    void copy(const std::filesystem::path& report);
    // Says that nothing could show the report, and where it is.
    void nothingShowed(const std::filesystem::path& report);
    // The support address the build was given; none when it was given none.
    std::optional<std::string> supportEmail() const;
    // "<version> (<build number>)", "?" for what the build did not define.
    std::string version() const;
    std::string diagnostics() const;
};

} // namespace halvorin
