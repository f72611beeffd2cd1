// The XDG autostart entry, and the quoting its Exec key needs.
#include "platform/LoginItem.h"

#include "platform/AtomicFile.h"
#include "platform/Files.h"
#include "platform/JsonFileStorage.h"

#include <cstdlib>
#include <optional>
#include <system_error>

namespace halvorin::platform {

namespace fs = std::filesystem;

namespace {

// Larger than any autostart entry a person writes.
constexpr std::size_t kEntryLimit = std::size_t{64} * 1024;

// These characters force quotes around an argument. `%` is not among them, since doubling it is
// enough.
bool isReserved(char c) {
    static constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
    return reserved.find(c) != std::string_view::npos;
}

// Stripping the carriage return lets files with CRLF line ends read like others. Blank text gives
// an empty string.
std::string trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

// The value of `key` in the "[Desktop Entry]" group; none when absent.
std::optional<std::string> entryValue(const std::string& text, std::string_view key) {
    // Keys count only inside the main group; those before it or in another group are skipped.
    bool inMainGroup = false;
    std::size_t start = 0;
    // With `<=` the last pass may see an empty line, which is skipped; `start` then moves past the
    // size and the loop ends, with or without a final newline.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = trim(std::string_view(text).substr(start, end - start));
        start = end + 1;
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup) continue;
        const auto equals = line.find('=');
        // The whole key must match, so "Name[de]" is not taken for "Name". The first match wins,
        // and "Hidden = true" reads as "true".
        if (equals == std::string::npos || trim(std::string_view(line).substr(0, equals)) != key) continue;
        return trim(std::string_view(line).substr(equals + 1));
    }
    return std::nullopt;
}

// Whether the entry in `file` starts the program: it exists, is readable,
// and is neither hidden nor disabled for the session.
std::optional<bool> entryStarts(const fs::path& file) {
    auto read = readRegularFile(file, kEntryLimit);
    // No value means the file could not be read, which enabled() treats differently from an entry
    // that says no.
    if (!read) return std::nullopt;
    // An absent key compares unequal to both strings, so an entry with neither key counts as
    // starting the program.
    if (entryValue(read->text, "Hidden") == "true") return false;
    if (entryValue(read->text, "X-GNOME-Autostart-enabled") == "false") return false;
    return true;
}

std::optional<fs::path> systemEntry(const std::vector<fs::path>& folders) {
    for (const auto& folder : folders) {
        std::error_code error;
        const fs::path file = folder / XdgAutostart::kFileName;
        // Folder order is precedence, so the first hit wins. With the error code, a folder that
        // cannot be examined is passed over instead of throwing.
        if (fs::is_regular_file(file, error)) return file;
    }
    return std::nullopt;
}

} // namespace

std::string quoteExecArgument(std::string_view argument) {
    std::string percents;
    // A single `%` would start a field code in an Exec line. For example, `/opt/a b/50%` becomes
    // `"/opt/a b/50%%"`, quoted because of the space.
    for (char c : argument) {
        percents += c;
        if (c == '%') percents += '%';
    }
    // An empty argument has to be written as `""`, or it would vanish from the command line.
    bool reserved = argument.empty();
    for (char c : argument) reserved = reserved || isReserved(c);
    if (!reserved) return percents;
    std::string quoted = "\"";
    for (char c : percents) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string escapeDesktopValue(std::string_view value) {
    std::string escaped;
    // One pass over the source, so the backslashes added here are not themselves escaped again.
    for (char c : value) {
        switch (c) {
        case '\\': escaped += "\\\\"; break;
        case '\n': escaped += "\\n"; break;
        case '\t': escaped += "\\t"; break;
        case '\r': escaped += "\\r"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

XdgAutostart::Places XdgAutostart::standardPlaces() {
    Places places;
    // Where sessions look, beside every other program's entries: not in the
    // program's own folder.
    places.userFolder = configHome() / "autostart";
    std::string dirs;
    // An empty variable counts as unset and gives the default folder.
    if (const char* value = std::getenv("XDG_CONFIG_DIRS"); value && *value) dirs = value;
    else dirs = "/etc/xdg";
    // Splits at colons, keeping the order: "/etc/xdg:rel::/opt/x" gives /etc/xdg/autostart and
    // /opt/x/autostart, as the empty piece is not absolute either.
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        // Relative entries are invalid and ignored.
        const fs::path folder = dirs.substr(start, end - start);
        if (folder.is_absolute()) places.systemFolders.push_back(folder / "autostart");
        start = end + 1;
    }
    std::error_code error;
    // If the link cannot be read the path stays empty, and setEnabled(true) then writes nothing.
    places.executable = fs::read_symlink("/proc/self/exe", error);
    return places;
}

bool XdgAutostart::enabled() {
    // This tests whether the entry could be read, not what it says: a hidden user entry answers
    // false here and the system entry is not consulted.
    if (auto user = entryStarts(m_places.userFolder / kFileName)) return *user;
    // Only the first system entry is asked; if it cannot be read, the answer is off.
    if (auto system = systemEntry(m_places.systemFolders)) return entryStarts(*system).value_or(false);
    return false;
}

void XdgAutostart::setEnabled(bool on) {
    const fs::path file = m_places.userFolder / kFileName;
    std::error_code error;
    std::string entry = "[Desktop Entry]\nType=Application\nName=Halvorin\n";
    if (on) {
        if (m_places.executable.empty()) return;
        // The order matters, because a reader undoes the value escapes first and the Exec quoting
        // second. `/opt/a$b` is quoted as `"/opt/a\$b"` and written as `"/opt/a\\$b"`.
        entry += "Exec=" + escapeDesktopValue(quoteExecArgument(m_places.executable.string())) + "\n";
        entry += "Icon=org.halvorin.Halvorin\nX-GNOME-Autostart-enabled=true\n";
    } else if (systemEntry(m_places.systemFolders)) {
        // Deleting the user entry would let the system one take over again. The check is only that
        // a system entry exists, whatever it says.
        entry += "Hidden=true\n";
    } else {
        // With the error code, a file that is already missing or cannot be removed does not throw.
        fs::remove(file, error);
        return;
    }
    // The autostart folder may not exist yet, and the new file goes into it.
    fs::create_directories(m_places.userFolder, error);
    replaceFileAtomically(file, entry);
}

} // namespace halvorin::platform
