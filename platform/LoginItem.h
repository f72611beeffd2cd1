// Starting the program when the user logs in: an XDG autostart entry on the
// desktop, an in-memory switch elsewhere.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace halvorin::platform {

class LoginItem {
public:
    virtual ~LoginItem() = default;
    // Whether the program starts at login now.
    virtual bool enabled() = 0;
    // Asks for the program to start at login, or not; a failure is not
    // reported: enabled() tells what holds afterwards.
    virtual void setEnabled(bool on) = 0;
};

// Where a desktop has no login items: a switch that remembers its state,
// and refuses to turn on when told to (as a desktop may).
class MemoryLoginItem final : public LoginItem {
public:
    bool enabled() override { return m_on; }
    void setEnabled(bool on) override { m_on = on && !refuses; }
    bool refuses = false;

private:
    bool m_on = false;
};

// One argument of a desktop entry's Exec key, quoted by the Desktop Entry
// rules: in double quotes when it holds a reserved character, with `"`,
// `` ` ``, `$` and `\` escaped inside them, and `%` doubled.
std::string quoteExecArgument(std::string_view argument);
// A desktop entry string value: backslashes doubled, and newlines, tabs and
// carriage returns written as escapes, so the value stays on its line.
std::string escapeDesktopValue(std::string_view value);

// The XDG autostart entry: a user entry in `userFolder`, which wins over a
// system entry of the same name in one of `systemFolders`.
class XdgAutostart final : public LoginItem {
public:
    static constexpr std::string_view kFileName = "org.halvorin.Halvorin.desktop";

    struct Places {
        std::filesystem::path userFolder;                 // $XDG_CONFIG_HOME/autostart
        std::vector<std::filesystem::path> systemFolders; // each of $XDG_CONFIG_DIRS, /autostart
        std::filesystem::path executable;                 // started at login
    };
    explicit XdgAutostart(Places places) : m_places(std::move(places)) {}
    // The running user's folders and this program's own executable.
    static Places standardPlaces();

    // The user entry when there is one, else the first system entry; an
    // entry counts unless it is hidden or disabled.
    bool enabled() override;
    // On: writes the user entry at once, whole (never half written). Off:
    // removes the user entry, or, when a system entry would still start
    // the program, writes a user entry that hides it.
    void setEnabled(bool on) override;

    const Places& places() const { return m_places; }

private:
    Places m_places;
};

} // namespace halvorin::platform
