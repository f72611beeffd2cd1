// Reading UTF-8.
#include "core/Utf8.h"

namespace halvorin::utf8 {

namespace {

// The number of continuation bytes a lead byte announces; -1 for a byte
// that cannot begin a sequence (continuation bytes, C0 and C1, F5 to FF).
int sequenceLength(unsigned char b) {
    if (b < 0x80) return 0;
    // C0 and C1 could only begin overlong forms of ASCII, so two-byte sequences start at C2 and
    // need no range check in decode.
    if (b >= 0xC2 && b <= 0xDF) return 1;
    if (b >= 0xE0 && b <= 0xEF) return 2;
    if (b >= 0xF0 && b <= 0xF4) return 3;
    return -1;
}

} // namespace

std::optional<char32_t> decode(std::string_view bytes, std::size_t& i) {
    if (i >= bytes.size()) return std::nullopt;
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const int more = sequenceLength(lead);
    // The remaining size counts the lead byte, so it must exceed `more`; this keeps the loop's
    // reads in range.
    if (more < 0 || bytes.size() - i <= static_cast<std::size_t>(more)) return std::nullopt;
    // The shifted mask keeps the lead's payload bits: 1F, 0F or 07. For E2 82 AC, 2 grows to 0x82
    // and then to 0x20AC.
    char32_t scalar = more == 0 ? lead : (lead & (0x3F >> more));
    for (int k = 1; k <= more; ++k) {
        const auto b = static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]);
        if ((b & 0xC0) != 0x80) return std::nullopt;
        scalar = (scalar << 6) | (b & 0x3F);
    }
    if (more == 2 && (scalar < 0x800 || (scalar >= 0xD800 && scalar <= 0xDFFF))) return std::nullopt;
    if (more == 3 && (scalar < 0x10000 || scalar > 0x10FFFF)) return std::nullopt;
    // `i` moves only here, after the last check, so a failure leaves it in place.
    i += static_cast<std::size_t>(more) + 1;
    return scalar;
}

bool isValid(std::string_view bytes) {
    // The loop has no step of its own: decode advances `i` by at least one or the function
    // returns.
    for (std::size_t i = 0; i < bytes.size();)
        if (!decode(bytes, i)) return false;
    return true;
}

bool isSafeText(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const auto scalar = decode(bytes, i);
        // Tests the scalar, not its bytes: "À" is C3 80 and passes, while C2 85 is U+0085 and is
        // refused.
        if (!scalar || isControl(*scalar)) return false;
    }
    return true;
}

} // namespace halvorin::utf8
