// Private XDG base folders for the programs of one end-to-end run, so that
// no test reads the machine's applications and settings or writes into a
// real home.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace halvorin::e2e {

class XdgFolders {
public:
    // Creates config/, config-dirs/, data/, data-dirs/, state/, cache/ and runtime/ (mode
    // 0700, as XDG asks of a runtime folder) under `base`. Throws
    // std::runtime_error when one cannot be made.
    explicit XdgFolders(const std::filesystem::path& base);

    const std::filesystem::path& config() const { return m_config; }
    // The only entry of XDG_CONFIG_DIRS: the system-wide configuration,
    // such as the autostart entries a package installs. Empty unless a test
    // puts something there.
    const std::filesystem::path& configDirs() const { return m_configDirs; }
    const std::filesystem::path& data() const { return m_data; }
    // The only entry of XDG_DATA_DIRS: where the installed applications'
    // desktop files are looked for. Empty unless a test installs one.
    const std::filesystem::path& dataDirs() const { return m_dataDirs; }
    const std::filesystem::path& state() const { return m_state; }
    const std::filesystem::path& cache() const { return m_cache; }
    const std::filesystem::path& runtime() const { return m_runtime; }

    // XDG_CONFIG_HOME, XDG_CONFIG_DIRS, XDG_DATA_HOME, XDG_DATA_DIRS, XDG_STATE_HOME,
    // XDG_CACHE_HOME and XDG_RUNTIME_DIR set to these folders.
    std::map<std::string, std::optional<std::string>> environment() const;
    // Sets the same variables in this process (for the platform the test
    // runs in its own process).
    void exportToProcess() const;

    // Installs an application: `id`.desktop in the data dirs' applications/
    // with the given [Desktop Entry] lines.
    void installApplication(const std::string& id, const std::string& entryLines) const;

private:
    std::filesystem::path m_config, m_configDirs, m_data, m_dataDirs, m_state, m_cache, m_runtime;
};

} // namespace halvorin::e2e
