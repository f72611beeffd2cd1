// Crash-report matching.
#include "core/CrashReports.h"

#include <string_view>

namespace halvorin::CrashReports {

namespace {
bool matchesName(std::string_view name, std::string_view app) {
    // The name must be strictly longer than `app`, which keeps the separator read below in range.
    if (name.size() <= app.size() || name.substr(0, app.size()) != app) return false;
    char separator = name[app.size()];
    // With the app "Foo", "Foobar-1.ips" is turned down here at its "b".
    if (separator != '-' && separator != '_') return false;
    return name.ends_with(".ips") || name.ends_with(".crash");
}
} // namespace

std::optional<File> newest(const std::vector<File>& files, const std::string& app, double since) {
    std::optional<File> chosen;
    for (const auto& file : files) {
        // The negated comparison also skips a file whose date is NaN, which could otherwise be
        // chosen first and never be replaced.
        if (!matchesName(file.name, app) || !(file.modified > since)) continue;
        if (!chosen || file.modified > chosen->modified) chosen = file;
    }
    return chosen;
}

} // namespace halvorin::CrashReports
