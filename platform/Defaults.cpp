// The typed defaults store: registered defaults, user values, persistence.
#include "platform/Defaults.h"

#include <cmath>
#include <cstdlib>

namespace halvorin::platform {

// With null storage the store works in memory only. Loaded data that is not an object is ignored.
Defaults::Defaults(std::unique_ptr<DefaultsStorage> storage) : m_storage(std::move(storage)) {
    if (m_storage) {
        DefaultsValue loaded = m_storage->load();
        if (loaded.is_object()) m_user = std::move(loaded);
    }
}

Defaults::~Defaults() = default;

void Defaults::registerDefaults(const DefaultsValue& values) {
    if (!values.is_object()) return;
    // Merges key by key: a later registration replaces the same key's whole value and leaves other
    // keys alone.
    for (auto it = values.begin(); it != values.end(); ++it) m_registered[it.key()] = it.value();
}

std::optional<DefaultsValue> Defaults::object(std::string_view key) const {
    std::string k(key);
    // A user value hides the registered one even when it is null or of the wrong type; the typed
    // getters then return their fallback, not the registered default.
    if (auto it = m_user.find(k); it != m_user.end()) return *it;
    if (auto it = m_registered.find(k); it != m_registered.end()) return *it;
    return std::nullopt;
}

bool Defaults::boolForKey(std::string_view key) const {
    auto v = object(key);
    if (!v) return false;
    if (v->is_boolean()) return v->get<bool>();
    if (v->is_number()) {
        double d = v->get<double>();
        return d != 0 && !std::isnan(d);
    }
    if (v->is_string()) {
        const auto& s = v->get_ref<const std::string&>();
        // Only these exact spellings count as true; "True" or "on" gives false.
        return s == "YES" || s == "yes" || s == "true" || s == "TRUE" || s == "1";
    }
    return false;
}

double Defaults::doubleForKey(std::string_view key) const {
    auto v = object(key);
    if (!v) return 0;
    if (v->is_boolean()) return v->get<bool>() ? 1 : 0;
    if (v->is_number()) return v->get<double>();
    if (v->is_string()) {
        const auto& s = v->get_ref<const std::string&>();
        char* end = nullptr;
        double d = std::strtod(s.c_str(), &end);
        // A numeric prefix is enough: "12px" gives 12, while "abc" consumes nothing and falls
        // through to 0.
        if (end != s.c_str()) return d;
    }
    return 0;
}

std::optional<std::string> Defaults::stringForKey(std::string_view key) const {
    auto v = object(key);
    if (v && v->is_string()) return v->get<std::string>();
    return std::nullopt;
}

void Defaults::set(std::string_view key, DefaultsValue value) {
    // persist() saves the whole user object, so outside changes are taken in first; otherwise this
    // save would undo them.
    refresh();
    m_user[std::string(key)] = std::move(value);
    persist();
}

void Defaults::remove(std::string_view key) {
    refresh();
    // Saves only when a user value existed; afterwards reads fall back to the registered default.
    if (m_user.erase(std::string(key)) > 0) persist();
}

std::vector<std::string> Defaults::refresh() {
    if (!m_storage) return {};
    auto stored = m_storage->reloadIfChanged();
    if (!stored || !stored->is_object()) return {};
    std::vector<std::string> changed;
    for (auto it = stored->begin(); it != stored->end(); ++it) {
        auto old = m_user.find(it.key());
        if (old == m_user.end() || *old != it.value()) changed.push_back(it.key());
    }
    // Catches keys deleted outside, which the first loop cannot see. With {a:1, b:2} in memory and
    // {a:1, c:3} stored, `changed` becomes c, b.
    for (auto it = m_user.begin(); it != m_user.end(); ++it)
        if (!stored->contains(it.key())) changed.push_back(it.key());
    // Replaced before the callback runs, so that a handler reading the store sees the new values.
    m_user = std::move(*stored);
    if (!changed.empty() && onChangedOutside) onChangedOutside(changed);
    return changed;
}

std::vector<std::filesystem::path> Defaults::watchedFolders() const {
    return m_storage ? m_storage->watchedFolders() : std::vector<std::filesystem::path>{};
}

void Defaults::persist() {
    // Registered defaults are never written, so a changed default still reaches users who set no
    // value.
    if (m_storage) m_storage->save(m_user);
}

} // namespace halvorin::platform
