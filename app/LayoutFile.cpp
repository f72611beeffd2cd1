// Reading and writing layouts.json.
#include "app/LayoutFile.h"

#include <nlohmann/json.hpp>

#include <cctype>

namespace halvorin::LayoutFile {

namespace {

using nlohmann::json;

// Converts saved layouts to and from JSON text, leaving the file itself to the caller. Decoding
// descends from the root array through layout and window to the field readers text and number, and
// it is all or nothing: one missing or mistyped field makes decode return nullopt, not a shortened
// list. encode writes the same keys, so a field has to be added or renamed on both sides together.
// Unknown keys are ignored when read and are therefore lost at the next encode.
bool text(const json& object, const char* key, std::string& out) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

// Takes whole numbers as well as fractions, but not a number in quotes. On failure out keeps its
// old value.
bool number(const json& object, const char* key, double& out) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return false;
    out = it->get<double>();
    return true;
}

std::optional<SavedWindow> window(const json& object) {
    if (!object.is_object()) return std::nullopt;
    SavedWindow w;
    if (!text(object, "bundleID", w.bundleID) || !text(object, "appName", w.appName) ||
        !text(object, "title", w.title) || !number(object, "x", w.x) || !number(object, "y", w.y) ||
        !number(object, "width", w.width) || !number(object, "height", w.height))
        return std::nullopt;
    return w;
}

std::optional<SavedLayout> layout(const json& object) {
    if (!object.is_object()) return std::nullopt;
    SavedLayout l;
    std::string id;
    if (!text(object, "id", id) || !text(object, "name", l.name) || !number(object, "created", l.created))
        return std::nullopt;
    auto uuid = canonicalUUID(id);
    auto windows = object.find("windows");
    if (!uuid || windows == object.end() || !windows->is_array()) return std::nullopt;
    // Stores the canonical spelling, because restoreLayout compares ids exactly.
    l.id = *uuid;
    // An empty array is accepted and gives a layout without windows.
    for (const auto& entry : *windows) {
        auto w = window(entry);
        if (!w) return std::nullopt;
        l.windows.push_back(std::move(*w));
    }
    return l;
}

} // namespace

std::optional<std::vector<SavedLayout>> decode(std::string_view text) {
    // The false turns exceptions off, so malformed text comes back as a discarded value. Empty
    // text is malformed as well, whereas "[]" decodes to an empty list.
    json root = json::parse(text.begin(), text.end(), nullptr, false);
    if (root.is_discarded() || !root.is_array()) return std::nullopt;
    std::vector<SavedLayout> out;
    for (const auto& entry : root) {
        auto l = layout(entry);
        if (!l) return std::nullopt;
        out.push_back(std::move(*l));
    }
    return out;
}

std::string encode(const std::vector<SavedLayout>& layouts) {
    json root = json::array();
    for (const auto& l : layouts) {
        // Made an array explicitly: a default json value is null, which layout would refuse on
        // reading back a layout without windows.
        json windows = json::array();
        for (const auto& w : l.windows)
            windows.push_back({{"appName", w.appName},
                               {"bundleID", w.bundleID},
                               {"height", w.height},
                               {"title", w.title},
                               {"width", w.width},
                               {"x", w.x},
                               {"y", w.y}});
        root.push_back({{"created", l.created}, {"id", l.id}, {"name", l.name}, {"windows", std::move(windows)}});
    }
    // Invalid UTF-8 in a title read from a window is replaced, never a
    // reason to lose the whole file.
    return root.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

std::optional<std::string> canonicalUUID(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    std::string out(text);
    for (std::size_t i = 0; i < out.size(); ++i) {
        // The dashes split the text into groups of 8, 4, 4, 4 and 12 digits: 32 digits and 4
        // dashes make up the 36 characters.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        // The character functions are undefined for negative values, which a plain char can hold
        // for a byte outside ASCII.
        unsigned char c = static_cast<unsigned char>(out[i]);
        if (dash ? c != '-' : !std::isxdigit(c)) return std::nullopt;
        out[i] = static_cast<char>(std::toupper(c));
    }
    return out;
}

} // namespace halvorin::LayoutFile
