// The typed defaults store: registered defaults answer until the user sets a
// value; user values persist through a storage backend.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvorin::platform {

using DefaultsValue = nlohmann::json;

// Where user values live between runs. A backend that cannot read its file
// keeps it aside before the first write, so nothing is silently lost.
class DefaultsStorage {
public:
    virtual ~DefaultsStorage() = default;
    // The stored values as one JSON object (empty when there are none).
    virtual DefaultsValue load() = 0;
    virtual void save(const DefaultsValue& values) = 0;
    // The stored values when someone else changed them since the last
    // load() or save() (a hand edit of the file), else nothing. A change
    // that cannot be read gives nothing too: the values in memory stay.
    virtual std::optional<DefaultsValue> reloadIfChanged() { return std::nullopt; }
    // The folders whose changes reloadIfChanged() should be asked about.
    virtual std::vector<std::filesystem::path> watchedFolders() const { return {}; }
};

class Defaults {
public:
    // Without storage the values live in memory only.
    explicit Defaults(std::unique_ptr<DefaultsStorage> storage = nullptr);
    ~Defaults();

    // Adds registered defaults (a JSON object); they are never written.
    void registerDefaults(const DefaultsValue& values);

    // The user's value, else the registered one, else nothing.
    std::optional<DefaultsValue> object(std::string_view key) const;
    // Conversions follow the usual defaults rules: a number is true when not
    // zero, the strings "YES", "true" and "1" are true; anything else false.
    bool boolForKey(std::string_view key) const;
    // Numbers as they are, numeric strings parsed, anything else 0.
    double doubleForKey(std::string_view key) const;
    std::optional<std::string> stringForKey(std::string_view key) const;

    // Outside changes are taken in first, so that a write never puts stale
    // values back over them.
    void set(std::string_view key, DefaultsValue value);
    void remove(std::string_view key);

    // Takes in what changed in storage since it was last read or written;
    // the keys whose user value changed, also given to onChangedOutside.
    std::vector<std::string> refresh();
    // Told of the keys that an outside change gave new values.
    std::function<void(const std::vector<std::string>&)> onChangedOutside;
    // What the storage asks to be watched for outside changes.
    std::vector<std::filesystem::path> watchedFolders() const;

    const DefaultsValue& userValues() const { return m_user; }
    const DefaultsValue& registeredValues() const { return m_registered; }

private:
    void persist();

    std::unique_ptr<DefaultsStorage> m_storage;
    DefaultsValue m_user = DefaultsValue::object();
    DefaultsValue m_registered = DefaultsValue::object();
};

} // namespace halvorin::platform
