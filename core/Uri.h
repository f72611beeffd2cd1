// A strict RFC 3986 reader for absolute URIs and the safe decoding of their
// percent-encoded parts. Everything it reads is untrusted input.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace halvorin::uri {

// Longer input is refused unread: nothing the program accepts comes near it.
inline constexpr std::size_t kMaxLength = 4096;

// The parts of an absolute URI, exactly as they were written (still
// percent-encoded). Authority parts are present only when the URI has one.
struct Components {
    std::string scheme;
    std::optional<std::string> userinfo;
    std::optional<std::string> host;
    std::optional<std::string> port;
    std::string path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;
};

// Reads `scheme ":" hier-part ["?" query] ["#" fragment]`. Nothing for
// text that does not follow the grammar (relative references, characters
// outside it, "%" not followed by two hexadecimal digits, a bad IP literal
// or port) or is longer than kMaxLength. Case is kept as written.
std::optional<Components> parse(std::string_view text);

// Percent-decodes one part into text. Nothing when an escape is malformed or
// the result is not valid UTF-8 or holds a control character (a NUL
// included), so decoded text is always safe to show, store and compare.
std::optional<std::string> decodeText(std::string_view encoded);

} // namespace halvorin::uri
