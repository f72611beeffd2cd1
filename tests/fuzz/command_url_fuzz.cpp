// Fuzz target for reading command URLs: arbitrary bytes must never crash the
// reader, anything it accepts must be safe text, the URI parts must put the
// input back together exactly, and any safe text must survive encoding.
#include "core/CommandUrl.h"
#include "core/Uri.h"
#include "core/Utf8.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using namespace halvorin;

void require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "command_url_fuzz: broken: %s\n", what);
    std::abort();
}

// Valid UTF-8 without C0 controls, DEL or C1 controls: what decoded text
// may hold. Written apart from the reader's own checks on purpose.
bool isSafeText(std::string_view s) {
    if (!utf8::isValid(s)) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x20 || b == 0x7F) return false;
        if (b == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) <= 0x9F) return false;
    }
    return true;
}

std::string encodeAll(std::string_view s) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : s) {
        auto b = static_cast<unsigned char>(c);
        bool plain = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' ||
                     b == '.' || b == '_' || b == '~';
        if (plain) {
            out += c;
        } else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 0xF];
        }
    }
    return out;
}

std::string reassemble(const uri::Components& c) {
    std::string out = c.scheme + ":";
    if (c.host) {
        out += "//";
        if (c.userinfo) out += *c.userinfo + "@";
        out += *c.host;
        if (c.port) out += ":" + *c.port;
    }
    out += c.path;
    if (c.query) out += "?" + *c.query;
    if (c.fragment) out += "#" + *c.fragment;
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    if (auto parts = uri::parse(input)) {
        require(size <= uri::kMaxLength, "accepted input past the length cap");
        require(reassemble(*parts) == input, "the parts do not give back the input");
    }

    if (auto parsed = parseCommandUrl(input)) {
        require(input.starts_with("halvorin:"), "accepted another scheme");
        require(isSafeText(parsed->command), "unsafe command text");
        require(isSafeText(parsed->argument), "unsafe argument text");
        require(!parsed->argument.starts_with('/') || input.find("%2") != std::string_view::npos,
                "argument begins with an empty segment");
    }

    if (auto decoded = uri::decodeText(input)) require(isSafeText(*decoded), "decodeText let unsafe text through");

    // Any safe text, fully encoded, comes back unchanged as command and argument.
    if (isSafeText(input)) {
        const std::string encoded = encodeAll(input);
        const std::string url = "halvorin://" + encoded + "/" + encoded;
        if (url.size() <= uri::kMaxLength) {
            auto back = parseCommandUrl(url);
            require(back.has_value(), "an encoded safe text was refused");
            require(back->command == input, "the command did not survive encoding");
            require(back->argument == input, "the argument did not survive encoding");
        }
    }
    return 0;
}
