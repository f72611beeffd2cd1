// Reading the program's own folders of reports: listings with modification
// dates and bounded text reads. Failures are absent values, never errors.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace halvorin::platform {

struct FolderEntry {
    std::string name;               // without the folder
    std::optional<double> modified; // content modification, seconds since 1970
};

// The folder's entries one level deep, hidden ones included; an unlistable
// folder has none.
std::vector<FolderEntry> listFolder(const std::filesystem::path& folder);

// The content modification date, seconds since 1970; none when unreadable.
std::optional<double> modifiedTime(const std::filesystem::path& file);

struct TextFile {
    std::string text;
    bool cut = false; // the file held more than was read
};

// At most `limit` bytes of a regular file, never following a final link
// and never blocking on a FIFO or device; none when it cannot be read.
std::optional<TextFile> readRegularFile(const std::filesystem::path& file, std::size_t limit);

} // namespace halvorin::platform
