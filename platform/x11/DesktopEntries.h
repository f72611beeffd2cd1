// Which installed application (desktop file) a client window belongs to:
// its desktop-file id serves as the application's bundle identifier.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace halvorin::x11 {

struct DesktopEntry {
    std::string id;   // the desktop-file id without ".desktop" ("debian-xterm")
    std::string name; // its Name
};

class DesktopEntries {
public:
    // The application of a window with this _GTK_APPLICATION_ID (may be
    // empty) and WM_CLASS instance and class: the desktop file the GTK id
    // names, else one whose StartupWMClass is the class (or instance), else
    // one whose id is the class (or instance), letters compared without case.
    std::optional<DesktopEntry> find(const std::string& gtkApplicationId, const std::string& instance,
                                     const std::string& wmClass);

private:
    struct Installed {
        DesktopEntry entry;
        std::string startupWMClass;
    };
    // The installed desktop files are read once, on first use.
    void load();

    bool m_loaded = false;
    std::vector<Installed> m_installed;
};

} // namespace halvorin::x11
