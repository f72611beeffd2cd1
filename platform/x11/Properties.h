// Reading window properties: requests that can be batched, and parsers
// that tell a missing or malformed property from a present one.
#pragma once

#include "platform/x11/Request.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace halvorin::x11 {

using PropertyRequest = Request<xcb_get_property_reply>;

// Asks for up to `maxLength` 32-bit units of a property of any type.
PropertyRequest requestProperty(const Connection& conn, xcb_window_t window, xcb_atom_t property,
                                std::uint32_t maxLength = 1024);

// The 32-bit values of a property of `type` (XCB_ATOM_ANY: any type);
// absent when the property is missing or has another type or format.
std::optional<std::vector<std::uint32_t>> values32(const xcb_get_property_reply_t* reply, xcb_atom_t type);
std::optional<std::uint32_t> value32(const xcb_get_property_reply_t* reply, xcb_atom_t type);
// An 8-bit text property (STRING or UTF8_STRING), up to its first NUL.
std::optional<std::string> text(const xcb_get_property_reply_t* reply);
// The NUL-separated strings of an 8-bit property (WM_CLASS: instance, class).
std::vector<std::string> strings(const xcb_get_property_reply_t* reply);

// One-round-trip reads.
std::optional<std::vector<std::uint32_t>> readValues32(const Connection& conn, xcb_window_t window, xcb_atom_t property,
                                                       xcb_atom_t type);
std::optional<std::uint32_t> readValue32(const Connection& conn, xcb_window_t window, xcb_atom_t property,
                                         xcb_atom_t type);

} // namespace halvorin::x11
