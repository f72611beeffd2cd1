// UTF-8 checked once for the whole program: well-formed text, and text
// safe to act on and to show (no control characters).
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace halvorin::utf8 {

// The scalar value of the sequence at bytes[i], moving `i` past it; nothing
// (with `i` unchanged) when the sequence is ill-formed: a stray or missing
// continuation byte, an overlong form, a surrogate, a value past U+10FFFF,
// or one cut short by the end.
std::optional<char32_t> decode(std::string_view bytes, std::size_t& i);

// Whether all of `bytes` is well-formed UTF-8.
bool isValid(std::string_view bytes);

// Whether `scalar` is a C0 control, DEL or a C1 control.
constexpr bool isControl(char32_t scalar) {
    return scalar < 0x20 || scalar == 0x7F || (scalar >= 0x80 && scalar <= 0x9F);
}

// Well-formed and free of control characters (NUL included): text that can
// go into a command, a name or a log line without rewriting a terminal.
bool isSafeText(std::string_view bytes);

} // namespace halvorin::utf8
