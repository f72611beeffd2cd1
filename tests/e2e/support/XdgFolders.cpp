// Private XDG base folders for the programs of one end-to-end run.
#include "e2e/support/XdgFolders.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace halvorin::e2e {

namespace fs = std::filesystem;

// Folders already there are accepted with what they hold, so a second object on the same `base`
// shares the first one's files.
XdgFolders::XdgFolders(const fs::path& base)
    : m_config(base / "config"), m_configDirs(base / "config-dirs"), m_data(base / "data"),
      m_dataDirs(base / "data-dirs"), m_state(base / "state"), m_cache(base / "cache"), m_runtime(base / "runtime") {
    for (const fs::path* dir : {&m_config, &m_configDirs, &m_data, &m_dataDirs, &m_state, &m_cache, &m_runtime}) {
        // With an error code the call does not throw by itself, so the message can name the folder
        // that failed.
        std::error_code error;
        fs::create_directories(*dir, error);
        if (error) throw std::runtime_error("cannot create " + dir->string() + ": " + error.message());
    }
    // Replacing the mode gives exactly 0700, whatever the umask left or an earlier run set.
    fs::permissions(m_runtime, fs::perms::owner_all, fs::perm_options::replace);
}

std::map<std::string, std::optional<std::string>> XdgFolders::environment() const {
    return {{"XDG_CONFIG_HOME", m_config.string()}, {"XDG_CONFIG_DIRS", m_configDirs.string()},
            {"XDG_DATA_HOME", m_data.string()},     {"XDG_DATA_DIRS", m_dataDirs.string()},
            {"XDG_STATE_HOME", m_state.string()},   {"XDG_CACHE_HOME", m_cache.string()},
            {"XDG_RUNTIME_DIR", m_runtime.string()}};
}

void XdgFolders::exportToProcess() const {
    // Every value is dereferenced unchecked, which holds only while environment() leaves none
    // empty. The 1 overwrites variables already set.
    for (const auto& [name, value] : environment()) ::setenv(name.c_str(), value->c_str(), 1);
}

void XdgFolders::installApplication(const std::string& id, const std::string& entryLines) const {
    fs::create_directories(m_dataDirs / "applications");
    // The id "demo" gives applications/demo.desktop, replacing an earlier one. The temporary
    // stream closes, and so flushes, when the statement ends.
    std::ofstream(m_dataDirs / "applications" / (id + ".desktop")) << "[Desktop Entry]\nType=Application\nExec=true\n"
                                                                   << entryLines;
}

} // namespace halvorin::e2e
