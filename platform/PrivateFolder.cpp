// Making and checking the program's own folders.
#include "platform/PrivateFolder.h"

#include "platform/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace halvorin::platform {

namespace fs = std::filesystem;

namespace {

// Creates `dir` and any missing parents, each with mode 0700; never
// follows a link at `dir` itself (an existing entry of any kind counts as
// there, and is judged afterwards).
bool makeMissing(const fs::path& dir) {
    struct stat st {};
    if (::lstat(dir.c_str(), &st) == 0) return true;
    if (dir.has_parent_path() && dir.parent_path() != dir && !makeMissing(dir.parent_path())) return false;
    return ::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

std::string modeText(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// One of our own levels: a real folder of ours, closed to others. A
// folder that does not exist is fine when `mayBeMissing`.
std::optional<std::string> judge(const fs::path& dir, const PrivateFolder& folder, bool mayBeMissing) {
    const std::string named = folder.noun + " " + folder.path.string();
    const UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) {
        const int err = errno;
        if (err == ENOENT && mayBeMissing) return std::nullopt;
        if (err == ELOOP || err == ENOTDIR)
            return "refusing " + named + ": " + dir.string() + " is not a folder (a link or a file)";
        return "cannot open " + named + ": " + std::strerror(err);
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return "cannot inspect " + named + ": " + std::strerror(errno);
    if (st.st_uid != ::geteuid())
        return "refusing " + named + ": " + dir.string() + " belongs to uid " + std::to_string(st.st_uid);
    if ((st.st_mode & 077) == 0) return std::nullopt;
    if (folder.refuseOpenModes)
        return "refusing " + named + ": other users may use it (mode " + modeText(st.st_mode) + ")";
    // Ours: closed through the descriptor just checked, never by name.
    if (::fchmod(fd.get(), st.st_mode & 0700) != 0)
        return "cannot close " + named + " to other users: " + std::strerror(errno);
    return std::nullopt;
}

// Our own levels, the top one first: a level below one that was refused is
// never made or looked into.
std::vector<fs::path> ownLevels(const PrivateFolder& folder) {
    std::vector<fs::path> levels;
    fs::path dir = folder.path;
    for (int i = 0; i < std::max(1, folder.ownLevels); ++i) {
        levels.insert(levels.begin(), dir);
        if (!dir.has_parent_path() || dir.parent_path() == dir) break;
        dir = dir.parent_path();
    }
    return levels;
}

} // namespace

std::optional<std::string> makePrivateFolder(const PrivateFolder& folder) {
    if (folder.path.empty()) return "no folder to use";
    const auto levels = ownLevels(folder);
    const fs::path above = levels.front().parent_path();
    if (!above.empty() && !makeMissing(above))
        return "cannot create " + folder.noun + " " + folder.path.string() + ": " + std::strerror(errno);
    for (const auto& level : levels) {
        if (::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST)
            return "cannot create " + folder.noun + " " + folder.path.string() + ": " + std::strerror(errno);
        if (auto problem = judge(level, folder, false)) return problem;
    }
    return std::nullopt;
}

std::optional<std::string> checkPrivateFolder(const PrivateFolder& folder) {
    for (const auto& level : ownLevels(folder))
        if (auto problem = judge(level, folder, true)) return problem;
    return std::nullopt;
}

} // namespace halvorin::platform
