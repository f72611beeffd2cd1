// Folder listings and bounded reads.
#include "platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace halvorin::platform {

namespace {
// Lists folders and reads files up to a limit, answering failures with empty, partial or absent
// results. Listing dates each entry through modifiedTime; reading opens the file first and checks
// its type on the descriptor.
double seconds(const timespec& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9; }
} // namespace

std::vector<FolderEntry> listFolder(const std::filesystem::path& folder) {
    std::vector<FolderEntry> entries;
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    if (error) return entries;
    for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
        if (error) break;
        entries.push_back({it->path().filename().string(), modifiedTime(it->path())});
    }
    return entries;
}

std::optional<double> modifiedTime(const std::filesystem::path& file) {
    struct stat info {};
    // Links are followed here: an entry that is a link gets its target's date, and a dangling one
    // gets none.
    if (::stat(file.c_str(), &info) != 0) return std::nullopt;
    return seconds(info.st_mtim);
}

std::optional<TextFile> readRegularFile(const std::filesystem::path& file, std::size_t limit) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    TextFile result;
    // The whole limit is allocated before reading, however small the file is.
    result.text.resize(limit);
    std::size_t filled = 0;
    while (filled < limit) {
        ssize_t n = ::read(fd, result.text.data() + filled, limit - filled);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    result.text.resize(filled);
    // A full buffer alone cannot tell an exact fit from a longer file, so one more byte is tried:
    // with limit 10, a 10-byte file is not cut and an 11-byte one is.
    if (filled == limit) {
        char probe;
        ssize_t more;
        do more = ::read(fd, &probe, 1);
        while (more < 0 && errno == EINTR);
        result.cut = more > 0;
    }
    ::close(fd);
    return result;
}

} // namespace halvorin::platform
