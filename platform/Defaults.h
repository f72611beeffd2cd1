// The typed defaults store: registered defaults answer until the user sets a
// value; user values persist through a storage backend.
#pragma once

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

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

    void set(std::string_view key, DefaultsValue value);
    void remove(std::string_view key);

    const DefaultsValue& userValues() const { return m_user; }
    const DefaultsValue& registeredValues() const { return m_registered; }

private:
    void persist();

    std::unique_ptr<DefaultsStorage> m_storage;
    DefaultsValue m_user = DefaultsValue::object();
    DefaultsValue m_registered = DefaultsValue::object();
};

} // namespace halvorin::platform
