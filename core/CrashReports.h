// Choosing the crash report to offer from a folder listing: the newest report
// of this program that the user has not been offered yet. Touches no files.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace halvorin::CrashReports {

struct File {
    std::string name; // file name without folder
    double modified;  // content modification date, seconds since 1970

    bool operator==(const File&) const = default;
};

// The entry whose name starts with `app` followed by "-" or "_", ends in
// ".ips" or ".crash" (all case-sensitive) and whose date is strictly later
// than `since`; among several, the latest, and on equal dates the first in
// the list.
std::optional<File> newest(const std::vector<File>& files, const std::string& app, double since);

} // namespace halvorin::CrashReports
