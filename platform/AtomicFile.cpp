// Atomic file replacement and keeping unreadable files aside.
#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>

namespace halvorin::platform {

namespace fs = std::filesystem;

bool replaceFileAtomically(const fs::path& file, const std::string& data) {
    // The temporary file sits in the target's own folder because rename() cannot cross
    // filesystems; mkstemp() replaces the six X's in place.
    std::string temp = (file.parent_path() / ("." + file.filename().string() + ".XXXXXX")).string();
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    ::fchmod(fd, 0600);
    const char* p = data.data();
    std::size_t left = data.size();
    int err = 0;
    while (left > 0 && err == 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) err = errno;
        else if (n == 0) err = ENOSPC;
        // After a short write the loop goes on with the rest; a failed one (n = -1) counts as 0,
        // so `p` never steps back.
        p += std::max<ssize_t>(n, 0);
        left -= static_cast<std::size_t>(std::max<ssize_t>(n, 0));
    }
    // Synced before the rename, or a power loss could leave `file` naming data that never reached
    // the disk.
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err == 0 && ::rename(temp.c_str(), file.c_str()) != 0) err = errno;
    if (err == 0) return true;
    ::unlink(temp.c_str());
    // unlink() may have overwritten errno, so the first failure is put back for the caller.
    errno = err;
    return false;
}

std::optional<fs::path> moveAside(const fs::path& file) {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    fs::path aside = file;
    // += extends the file name itself, where /= would add a path component.
    aside += std::string(".corrupt-") + stamp;
    if (::rename(file.c_str(), aside.c_str()) != 0) return std::nullopt;
    return aside;
}

} // namespace halvorin::platform
