// The crash-report offer.
#include "app/CrashReporter.h"

#include "app/Diagnostics.h"
#include "core/CrashReports.h"
#include "engine/SharedInstance.h"
#include "platform/CrashHandler.h"
#include "platform/Files.h"
#include "platform/Platform.h"
#include "platform/Version.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace halvorin {

namespace fs = std::filesystem;

namespace {

// Offers the user at most one saved crash report per launch check. checkAtLaunch takes the file
// pendingReport chooses, records it with markSeen and, after a delay on the main queue, opens
// prompt, whose buttons lead to email, copy or the file manager. A date and a file name kept in
// the defaults carry the memory from one launch to the next. When mail fails the report goes to
// the clipboard, and when no file manager answers a second dialog offers that copy.
constexpr double kPromptDelay = 2.0;
// The lowest finite double, so that with no date stored the std::max in markSeen yields the
// report's own date.
constexpr double kDistantPast = -std::numeric_limits<double>::max();

double now() { return platform::mainQueue().wallClock(); }

// A stored value that is not a number, or not a finite one, counts as missing, so it never reaches
// the date comparisons.
std::optional<double> storedDate(std::string_view key) {
    auto value = platform::defaults().object(key);
    if (!value || !value->is_number()) return std::nullopt;
    double date = value->get<double>();
    return std::isfinite(date) ? std::optional(date) : std::nullopt;
}

} // namespace

CrashReporter& CrashReporter::shared() { return SharedInstance<CrashReporter>::get(); }

CrashReporter::CrashReporter() : reportsDirectory(platform::current().crashReportsFolder()) {}

void CrashReporter::checkAtLaunch() {
    // Tests only that something is stored. An unusable value still goes on to the search, with
    // lastSeen giving the distant past.
    if (!platform::defaults().object(lastSeenKey)) {
        platform::defaults().set(lastSeenKey, now());
        return;
    }
    auto report = pendingReport();
    if (!report) return;
    // Marked before the prompt appears, not after an answer: if the program ends during the delay,
    // the next launch does not offer the same report again.
    markSeen(*report);
    platform::mainQueue().after(kPromptDelay, [report = *report] { CrashReporter::shared().prompt(report); });
}

double CrashReporter::lastSeen() const { return storedDate(lastSeenKey).value_or(kDistantPast); }

std::optional<fs::path> CrashReporter::pendingReport() const {
    auto offered = platform::defaults().stringForKey(lastOfferedKey);
    std::vector<CrashReports::File> files;
    for (const auto& entry : platform::listFolder(reportsDirectory)) {
        // Without a modification time there is nothing to compare with lastSeen, so the entry is
        // left out.
        if (!entry.modified) continue;
        if (offered && entry.name == *offered) continue;
        files.push_back({entry.name, *entry.modified});
    }
    auto chosen = CrashReports::newest(files, info::kExecutable, lastSeen());
    if (!chosen) return std::nullopt;
    return reportsDirectory / chosen->name;
}

void CrashReporter::markSeen(const fs::path& report) {
    double at = now();
    // With 100 stored and the clock at 500, a report dated 300 stores 300, one dated 900 is capped
    // to 500, and one dated 50 leaves 100. A report whose time cannot be read counts as modified
    // now.
    double date = std::min(platform::modifiedTime(report).value_or(at), at);
    platform::defaults().set(lastSeenKey, std::max(date, lastSeen()));
    platform::defaults().set(lastOfferedKey, report.filename().string());
}

void CrashReporter::prompt(const fs::path& report) {
    platform::Alert alert;
    alert.message = "Halvorin quit unexpectedly last time";
    // Our own handler saved the report, not the desktop: the text says so.
    alert.informativeText = "Halvorin saved a crash report. Sharing it helps fix the problem. It contains technical "
                            "details about Halvorin only — no window contents, titles or app usage — and nothing is "
                            "sent unless you choose to.";
    enum class Choice { email, copy, reveal, notNow };
    // Runs parallel to alert.buttons, so that the answer's index finds its action whether or not
    // the e-mail button exists: index 1 is copy with it and reveal without it. Add to both lists
    // in the same order.
    std::vector<Choice> choices;
    if (supportEmail()) {
        alert.buttons.push_back("Email Report…");
        choices.push_back(Choice::email);
    }
    alert.buttons.insert(alert.buttons.end(), {"Copy Report", "Show in File Manager", "Not Now"});
    choices.insert(choices.end(), {Choice::copy, Choice::reveal, Choice::notNow});
    // "Not Now" has to stay the last button, since the cancel index comes from the count: 3 with
    // the e-mail button, 2 without.
    alert.cancelButton = alert.buttons.size() - 1;
    platform::current().alerts().show(std::move(alert), [report, choices](const platform::AlertAnswer& answer) {
        if (answer.button >= choices.size()) return;
        auto& reporter = CrashReporter::shared();
        switch (choices[answer.button]) {
        case Choice::email: reporter.email(report); break;
        case Choice::copy: reporter.copy(report); break;
        case Choice::reveal:
            platform::sharing().revealFile(report, [report](bool shown) {
                if (!shown) CrashReporter::shared().nothingShowed(report);
            });
            break;
        case Choice::notNow: break;
        }
    });
}

void CrashReporter::nothingShowed(const fs::path& report) {
    platform::Alert alert;
    alert.message = "No file manager could show the crash report";
    alert.informativeText = "Neither a file manager nor a program that opens folders answered. The report is saved "
                            "as " +
                            report.string() + ".";
    alert.buttons = {"Copy Report", "OK"};
    alert.cancelButton = 1;
    platform::current().alerts().show(std::move(alert), [report](const platform::AlertAnswer& answer) {
        if (answer.button == 0) CrashReporter::shared().copy(report);
    });
}

// Falls back on copy both when the build has no address and when no mail draft could be composed.
// The report travels as an attachment; the body holds only the question and the diagnostics.
void CrashReporter::email(const fs::path& report) {
    auto address = supportEmail();
    if (!address) {
        copy(report);
        return;
    }
    platform::MailDraft draft;
    draft.recipient = *address;
    draft.subject = "Halvorin crash report (" + version() + ")";
    draft.body = "What were you doing when it happened?\n\n\n---\n" + diagnostics();
    draft.attachment = report;
    if (!platform::sharing().composeMail(draft)) copy(report);
}

void CrashReporter::copy(const fs::path& report) {
    std::string text;
    // Reads at most kReportLimit bytes, 262144, which the note states as 256 KiB along with the
    // path of the whole file. If the report cannot be read, its path is copied in place of its
    // text.
    if (auto file = platform::readRegularFile(report, kReportLimit)) {
        text = file->text;
        if (file->cut)
            text += "\n[The report was cut here: it is longer than " + std::to_string(kReportLimit / 1024) +
                    " KiB. The whole report is " + report.string() + "]";
    } else {
        text = report.string();
    }
    platform::pasteboard().setString(diagnostics() + "\n\n" + text);
}

std::optional<std::string> CrashReporter::supportEmail() const {
    std::string address = info::kSupportEmail;
    if (address.empty()) return std::nullopt;
    return address;
}

std::string CrashReporter::version() const { return programVersion(); }

std::string programVersion() {
    // Each part is replaced on its own, so a build with version 1.2 and no build number reads "1.2
    // (?)".
    auto orUnknown = [](std::string_view s) { return s.empty() ? std::string("?") : std::string(s); };
    return orUnknown(info::kVersion) + " (" + orUnknown(info::kBuildNumber) + ")";
}

void installCrashReports() {
    platform::installCrashHandler(platform::crashReportsDir(), info::kExecutable, programVersion());
}

std::string CrashReporter::diagnostics() const { return diagnosticsText(); }

} // namespace halvorin
