// Replacing a file so that no reader ever sees it half written, and moving
// an unreadable file aside so that it is never silently overwritten.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace halvorin::platform {

// Writes `data` to a temporary file in the same folder, flushes and syncs
// it, then renames it over `file`. False (and `file` untouched) on failure,
// with errno saying why.
bool replaceFileAtomically(const std::filesystem::path& file, const std::string& data);

// Renames `file` to "<name>.corrupt-<UTC timestamp>" beside it; the new
// path, or none when it could not be moved.
std::optional<std::filesystem::path> moveAside(const std::filesystem::path& file);

} // namespace halvorin::platform
