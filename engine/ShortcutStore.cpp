// Reading and writing the shortcut overrides in the defaults store.
#include "engine/ShortcutStore.h"

#include "platform/Platform.h"

#include <cstdint>
#include <limits>
#include <string>

namespace halvorin::ShortcutStore {

namespace {

using Json = platform::DefaultsValue;

// The dictionary as the readers see it: empty when it is missing, not a
// dictionary, or holds any value that is not a list.
Json readDictionary() {
    auto stored = platform::defaults().object(kDefaultsKey);
    if (!stored || !stored->is_object()) return Json::object();
    for (const auto& [name, value] : stored->items())
        if (!value.is_array()) return Json::object();
    return *stored;
}

// The dictionary a change starts from: every list entry the user has, even
// when an unreadable value next to them makes the readers ignore them all.
// The unreadable values are left out, so the change takes effect and the
// user's other overrides come back with it. A value that is not a
// dictionary holds nothing that could be kept.
Json dictionaryToChange() {
    Json kept = Json::object();
    auto stored = platform::defaults().object(kDefaultsKey);
    if (!stored || !stored->is_object()) return kept;
    for (const auto& [name, value] : stored->items())
        if (value.is_array()) kept[name] = value;
    return kept;
}

void write(Json dictionary) {
    platform::defaults().set(kDefaultsKey, std::move(dictionary));
    platform::current().defaultCenter().post(changed);
}

std::optional<std::int64_t> asInteger(const Json& value) {
    if (value.is_number_unsigned()) {
        auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    return std::nullopt;
}

std::optional<std::uint64_t> asUnsigned(const Json& value) {
    if (value.is_number_unsigned()) return value.get<std::uint64_t>();
    if (value.is_number_integer() && value.get<std::int64_t>() >= 0)
        return static_cast<std::uint64_t>(value.get<std::int64_t>());
    return std::nullopt;
}

} // namespace

std::optional<Shortcut> resolve(std::string_view name, const std::optional<Shortcut>& fallback) {
    const Json dictionary = readDictionary();
    auto it = dictionary.find(std::string(name));
    if (it == dictionary.end() || !it->is_array() || it->size() != 3) return fallback;
    const Json& entry = *it;
    auto keyCode = asInteger(entry[0]);
    auto modifiers = asUnsigned(entry[1]);
    if (!keyCode || !modifiers || !entry[2].is_string()) return fallback;
    if (*keyCode < 0) return std::nullopt;
    return Shortcut{*keyCode, *modifiers, entry[2].get<std::string>()};
}

void set(const std::optional<Shortcut>& shortcut, std::string_view name) {
    Json dictionary = dictionaryToChange();
    if (shortcut)
        dictionary[std::string(name)] = Json::array({shortcut->keyCode, shortcut->modifiers, shortcut->keyEquivalent});
    else dictionary[std::string(name)] = Json::array({std::int64_t{-1}, std::uint64_t{0}, ""});
    write(std::move(dictionary));
}

void reset(std::optional<std::string_view> name) {
    if (!name) {
        platform::defaults().remove(kDefaultsKey);
        platform::current().defaultCenter().post(changed);
        return;
    }
    Json dictionary = dictionaryToChange();
    dictionary.erase(std::string(*name));
    write(std::move(dictionary));
}

bool isCustomized(std::string_view name) { return readDictionary().contains(std::string(name)); }

} // namespace halvorin::ShortcutStore
