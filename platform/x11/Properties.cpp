// Reading window properties.
#include "platform/x11/Properties.h"

#include <cstring>

namespace halvorin::x11 {

// Only sends; the server's answer is waited for in reply(), so a caller can send one request per
// window before reading the first answer. Any type is accepted here, which leaves type checking to
// the parsers below. A property longer than `maxLength` units is cut off there: the default of
// 1024 gives at most 4096 bytes.
PropertyRequest requestProperty(const Connection& conn, xcb_window_t window, xcb_atom_t property,
                                std::uint32_t maxLength) {
    return PropertyRequest(conn, xcb_get_property(conn.get(), 0, window, property, XCB_ATOM_ANY, 0, maxLength));
}

std::optional<std::vector<std::uint32_t>> values32(const xcb_get_property_reply_t* reply, xcb_atom_t type) {
    if (!reply || reply->type == XCB_ATOM_NONE || reply->format != 32) return std::nullopt;
    if (type != XCB_ATOM_ANY && reply->type != type) return std::nullopt;
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    // The length is in bytes, and XCB packs 32-bit items into four bytes each: 12 bytes make 3
    // values.
    int length = xcb_get_property_value_length(reply) / 4;
    return std::vector<std::uint32_t>(data, data + length);
}

// A property that is present but holds no items counts as absent, so front() is never called on an
// empty vector.
std::optional<std::uint32_t> value32(const xcb_get_property_reply_t* reply, xcb_atom_t type) {
    auto values = values32(reply, type);
    if (!values || values->empty()) return std::nullopt;
    return values->front();
}

std::optional<std::string> text(const xcb_get_property_reply_t* reply) {
    if (!reply || reply->type == XCB_ATOM_NONE || reply->format != 8) return std::nullopt;
    const char* data = static_cast<const char*>(xcb_get_property_value(reply));
    std::size_t length = static_cast<std::size_t>(xcb_get_property_value_length(reply));
    // The value need not end in a NUL, so the search is bounded by its length.
    return std::string(data, strnlen(data, length));
}

std::vector<std::string> strings(const xcb_get_property_reply_t* reply) {
    std::vector<std::string> out;
    if (!reply || reply->type == XCB_ATOM_NONE || reply->format != 8) return out;
    const char* data = static_cast<const char*>(xcb_get_property_value(reply));
    std::size_t length = static_cast<std::size_t>(xcb_get_property_value_length(reply));
    std::size_t start = 0;
    while (start < length) {
        std::size_t n = strnlen(data + start, length - start);
        out.emplace_back(data + start, n);
        // Steps over the NUL: "ab\0cd\0" is 6 bytes, start goes 0, 3, 6, and the final NUL adds no
        // empty string. Without that NUL start still ends at 6, past the length of 5. Two NULs in
        // a row do give an empty string.
        start += n + 1;
    }
    return out;
}

std::optional<std::vector<std::uint32_t>> readValues32(const Connection& conn, xcb_window_t window, xcb_atom_t property,
                                                       xcb_atom_t type) {
    auto reply = requestProperty(conn, window, property).reply();
    return values32(reply.get(), type);
}

std::optional<std::uint32_t> readValue32(const Connection& conn, xcb_window_t window, xcb_atom_t property,
                                         xcb_atom_t type) {
    // One unit is enough, since only the first value is used.
    auto reply = requestProperty(conn, window, property, 1).reply();
    return value32(reply.get(), type);
}

} // namespace halvorin::x11
