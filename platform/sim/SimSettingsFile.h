// The simulated desktop's settings file: what the defaults store writes, and
// what a test edits by hand beside the running program.
#pragma once

#include "platform/Defaults.h"

#include <memory>

namespace halvorin::sim {

// The file's contents, shared by the store that writes it and the test.
struct SettingsFile {
    platform::DefaultsValue contents = platform::DefaultsValue::object();
    // Raised by every write; the store remembers the one it last saw.
    std::uint64_t version = 0;
};

class SimSettingsStorage final : public platform::DefaultsStorage {
public:
    explicit SimSettingsStorage(std::shared_ptr<SettingsFile> file) : m_file(std::move(file)) {}

    platform::DefaultsValue load() override {
        m_seen = m_file->version;
        return m_file->contents;
    }
    void save(const platform::DefaultsValue& values) override {
        m_file->contents = values;
        m_seen = ++m_file->version;
    }
    std::optional<platform::DefaultsValue> reloadIfChanged() override {
        if (m_file->version == m_seen) return std::nullopt;
        return load();
    }

private:
    std::shared_ptr<SettingsFile> m_file;
    std::uint64_t m_seen = 0;
};

} // namespace halvorin::sim
