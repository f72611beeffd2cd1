// A defaults store kept in one JSON file: tolerant reads, atomic writes, and
// a corrupt file kept aside instead of overwritten.
#include "platform/JsonFileStorage.h"

#include "platform/PrivateFolder.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <iostream>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace halvorin::platform {

namespace fs = std::filesystem;

namespace {

constexpr int kMaxDepth = 256; // deeper nesting is no settings file of ours

fs::path homeDir() {
    if (const char* home = std::getenv("HOME"); home && *home == '/') return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

// An XDG base folder: the variable's value when it is absolute, else the
// fallback under the home folder.
fs::path xdgBase(const char* variable, const fs::path& fallback) {
    const char* value = std::getenv(variable);
    if (value && *value == '/') return value;
    return homeDir() / fallback;
}

fs::path xdgDir(const char* variable, const fs::path& fallback) { return xdgBase(variable, fallback) / "halvorin"; }

std::string utcTimestamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

bool writeAll(int fd, const std::string& data) {
    const char* p = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

enum class ReadResult { ok, missing, unusable };

bool isRegularFile(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Why the program must leave the file at `path` (links followed) exactly as
// it is: anything but a regular file this user owns is not ours to rename,
// replace or write. Nothing when it is ours, or when nothing is there.
std::optional<std::string> notOurs(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    if (S_ISFIFO(st.st_mode)) return "a named pipe, not a regular file";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device, not a regular file";
    if (S_ISDIR(st.st_mode)) return "a folder, not a regular file";
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    if (st.st_uid != ::geteuid()) return "a file of uid " + std::to_string(st.st_uid) + ", not yours";
    return std::nullopt;
}

// The file a path names once every link on the way is followed (a link
// whose target does not exist yet names that target).
fs::path followLinks(fs::path path) {
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(path, ec)) || ec) break;
        fs::path next = fs::read_symlink(path, ec);
        if (ec) break;
        path = (next.is_absolute() ? next : path.parent_path() / next).lexically_normal();
    }
    return path;
}

ReadResult readFile(const fs::path& file, std::string& out, std::string& why) {
    // Without blocking: a named pipe at the path would otherwise wait for
    // a writer forever.
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT) return ReadResult::missing;
        why = std::strerror(errno);
        return ReadResult::unusable;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = S_ISFIFO(st.st_mode) ? "a named pipe, not a regular file" : "not a regular file";
        ::close(fd);
        return ReadResult::unusable;
    }
    // Read one byte past the limit, so a file that grew since fstat is caught too.
    std::string data;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            why = std::strerror(errno);
            ::close(fd);
            return ReadResult::unusable;
        }
        if (n == 0) break;
        data.append(buf, static_cast<std::size_t>(n));
        if (data.size() > kMaxSettingsFileSize) {
            why = "larger than " + std::to_string(kMaxSettingsFileSize) + " bytes";
            ::close(fd);
            return ReadResult::unusable;
        }
    }
    ::close(fd);
    out = std::move(data);
    return ReadResult::ok;
}

class JsonFileStorage final : public DefaultsStorage {
public:
    explicit JsonFileStorage(fs::path file) : m_file(std::move(file)) {}

    DefaultsValue load() override {
        if (auto value = read(false)) return *value;
        return DefaultsValue::object();
    }

    std::optional<DefaultsValue> reloadIfChanged() override { return read(true); }

    std::vector<fs::path> watchedFolders() const override {
        std::vector<fs::path> folders{m_file.parent_path()};
        fs::path target = followLinks(m_file).parent_path();
        if (target != folders.front()) folders.push_back(target);
        return folders;
    }

    void save(const DefaultsValue& values) override {
        // Through a link, the link stays and its target gets the new text.
        const fs::path target = followLinks(m_file);
        if (auto why = notOurs(target)) {
            leftAlone(target, *why);
            return;
        }
        const fs::path own = m_file.parent_path().empty() ? fs::path(".") : m_file.parent_path();
        if (auto problem = makePrivateFolder({own, 1, false, "the settings folder"})) {
            report(*problem);
            return;
        }
        // Only our own folder is ever made: a link into a folder that does
        // not exist leads nowhere we may create.
        fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
        if (std::error_code ec; !fs::is_directory(dir, ec)) {
            report("cannot write " + m_file.string() + ": it links into " + dir.string() +
                   ", which is no folder; the settings live in memory only");
            return;
        }
        if (m_keepAside && !keepAside(target)) return;

        std::string text;
        try {
            text = values.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
        } catch (const std::exception& e) {
            report(std::string("cannot encode settings: ") + e.what());
            return;
        }
        std::string temp = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
        int fd = ::mkostemp(temp.data(), O_CLOEXEC);
        if (fd < 0) {
            report("cannot write " + m_file.string() + ": " + std::strerror(errno));
            return;
        }
        // A file the user opened up to others keeps its mode.
        if (struct stat st{}; ::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::fchmod(fd, st.st_mode & 0777);
        bool ok = writeAll(fd, text) && ::fsync(fd) == 0;
        int err = errno;
        ok = (::close(fd) == 0) && ok;
        if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
            ok = false;
            err = errno;
        }
        if (!ok) {
            ::unlink(temp.c_str());
            report("cannot write " + m_file.string() + ": " + std::strerror(err));
            return;
        }
        m_known = std::move(text);
        // The rename itself reaches the disk only with the folder's entry.
        if (int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
            ::fsync(dfd);
            ::close(dfd);
        }
    }

private:
    // The file's values; nothing when it cannot be used, which is reported
    // and keeps it from being written over before it is kept aside. A
    // missing file holds no values. With onlyChanges, also nothing when the
    // file still holds what this store last read or wrote.
    std::optional<DefaultsValue> read(bool onlyChanges) {
        std::string text, why;
        const fs::path target = followLinks(m_file);
        if (auto foreign = notOurs(target); foreign && !isRegularFile(target)) {
            m_known.reset();
            leftAlone(target, *foreign);
            return std::nullopt;
        }
        switch (readFile(target, text, why)) {
        case ReadResult::missing:
            m_keepAside = false;
            m_leftAlone = false;
            if (onlyChanges && m_known && m_known->empty()) return std::nullopt;
            m_known = std::string();
            return DefaultsValue::object();
        case ReadResult::unusable: m_known.reset(); return unusable(why);
        case ReadResult::ok: break;
        }
        if (onlyChanges && m_known == text && !text.empty()) return std::nullopt;
        DefaultsValue value;
        try {
            value = DefaultsValue::parse(text, [](int depth, nlohmann::json::parse_event_t, DefaultsValue&) {
                if (depth > kMaxDepth) throw std::runtime_error("nested too deeply");
                return true;
            });
        } catch (const std::exception& e) {
            m_known.reset();
            return unusable(e.what());
        }
        if (!value.is_object()) {
            m_known.reset();
            return unusable("not a JSON object");
        }
        m_known = std::move(text);
        m_leftAlone = false;
        // A file that reads again (a user's fix of a broken one) is theirs:
        // nothing to keep aside any more.
        m_keepAside = false;
        return value;
    }

    std::nullopt_t unusable(const std::string& why) {
        if (auto foreign = notOurs(followLinks(m_file))) {
            leftAlone(followLinks(m_file), why + "; " + *foreign);
            return std::nullopt;
        }
        if (!m_keepAside) {
            m_keepAside = true;
            report("cannot read " + m_file.string() + " (" + why +
                   "); going on with the settings in use, the file is kept aside before the next save");
        }
        return std::nullopt;
    }

    // Moves the unusable file to a name of its own; never replaces an
    // existing file there.
    bool keepAside(const fs::path& file) {
        std::string base = file.string() + ".corrupt-" + utcTimestamp();
        for (int i = 0; i < 100; ++i) {
            std::string target = i == 0 ? base : base + "-" + std::to_string(i);
            std::error_code ec;
            if (fs::exists(fs::symlink_status(target, ec))) continue;
            if (::link(file.c_str(), target.c_str()) == 0) {
                ::unlink(file.c_str());
            } else if (errno == ENOENT) {
                // Already gone: nothing left to protect.
            } else if (errno == EEXIST) {
                continue;
            } else if (::rename(file.c_str(), target.c_str()) != 0 && errno != ENOENT) {
                // Hard links are not possible everywhere; a rename is fine
                // when the target did not exist a moment ago.
                report("cannot keep " + file.string() + " aside: " + std::strerror(errno) + "; not saving over it");
                return false;
            }
            std::cerr << "halvorin: kept the unreadable " << file.string() << " as " << target << "\n";
            m_keepAside = false;
            return true;
        }
        report("cannot find a free name to keep " + file.string() + " aside; not saving over it");
        return false;
    }

    // Said once until the file is ours again; the file is never renamed,
    // replaced or written, and the settings in use stay in memory.
    void leftAlone(const fs::path& target, const std::string& why) {
        m_keepAside = false;
        if (m_leftAlone) return;
        m_leftAlone = true;
        std::string shown = m_file.string();
        if (target != m_file) shown += " (a link to " + target.string() + ")";
        report("cannot use " + shown + ": it is " + why +
               "; it is left exactly as it is, and the settings live in memory only until the program ends");
    }

    void report(const std::string& message) { std::cerr << "halvorin: " << message << "\n"; }

    fs::path m_file;
    // The text the file held at the last read or write of ours; empty for
    // no file, nothing when it could not be used.
    std::optional<std::string> m_known;
    bool m_keepAside = false;
    // The file is not ours to write (see notOurs), and the user was told.
    bool m_leftAlone = false;
};

} // namespace

fs::path configHome() { return xdgBase("XDG_CONFIG_HOME", ".config"); }
fs::path configDir() { return configHome() / "halvorin"; }
fs::path dataDir() { return xdgDir("XDG_DATA_HOME", fs::path(".local") / "share"); }
fs::path stateDir() { return xdgDir("XDG_STATE_HOME", fs::path(".local") / "state"); }

std::unique_ptr<DefaultsStorage> makeJsonFileStorage(fs::path file) {
    return std::make_unique<JsonFileStorage>(std::move(file));
}

} // namespace halvorin::platform
