// The saved layouts as records, and their form in layouts.json: a JSON
// array of layouts, keys sorted, dates in seconds since 1 January 2001.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvorin {

struct SavedWindow {
    std::string bundleID;
    std::string appName;
    std::string title;
    double x = 0, y = 0, width = 0, height = 0; // Accessibility coordinates
    bool operator==(const SavedWindow&) const = default;
};

struct SavedLayout {
    std::string id; // a UUID, upper-case
    std::string name;
    std::vector<SavedWindow> windows; // front to back when saved
    double created = 0;               // seconds since 1 January 2001 UTC
    bool operator==(const SavedLayout&) const = default;
};

namespace LayoutFile {

// Seconds from 1970 to the 2001 reference date of "created".
inline constexpr double kReferenceDate = 978307200;

// The layouts in the file's text, in file order; none when it is not a
// JSON array of layouts with every key present and of its type and a
// UUID for each id (either case; kept upper-case). Other keys are ignored.
std::optional<std::vector<SavedLayout>> decode(std::string_view text);
// The file's text: pretty-printed, keys sorted, numbers that read back as
// the same value.
std::string encode(const std::vector<SavedLayout>& layouts);

// The canonical upper-case form of a UUID string in either case; none
// when it is not one.
std::optional<std::string> canonicalUUID(std::string_view text);

} // namespace LayoutFile

} // namespace halvorin
