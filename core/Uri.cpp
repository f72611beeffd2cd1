// Strict absolute-URI reading and percent decoding.
#include "core/Uri.h"

#include "core/Utf8.h"

#include <vector>

namespace halvorin::uri {

namespace {

// Splits an absolute URI into its parts from the outside in and checks each against its own
// character set. parse takes the scheme off the front, then the fragment and the query off the
// back, and hands what lies between "//" and the next slash to readAuthority; the remainder is the
// path. Parts are copied out still percent-encoded, and decodeText turns one into text in a
// separate call, so an escaped delimiter such as "%2F" cannot move a boundary. The character tests
// compare ASCII ranges, so no byte above 0x7F passes them.
bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isUnreserved(char c) { return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
bool isSubDelim(char c) {
    switch (c) {
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case ';':
    case '=': return true;
    default: return false;
    }
}

// Call only after isHex has accepted `c`: whatever is not 0-9 or a-f is taken for an upper-case
// digit. 'C' gives 67 - 65 + 10 = 12.
int hexValue(char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

// True when every character is allowed by `extra` or is unreserved, a
// sub-delimiter or a well-formed percent escape.
template <class Extra>
bool matches(std::string_view s, Extra extra) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '%') {
            // The count includes the "%" itself, so 3 means both digits exist. It is tested first
            // to keep the two reads in range: "%4" at the end leaves 2 and fails.
            if (s.size() - i < 3 || !isHex(s[i + 1]) || !isHex(s[i + 2])) return false;
            i += 2;
        } else if (!isUnreserved(c) && !isSubDelim(c) && !extra(c)) {
            return false;
        }
    }
    // An empty string matches, which is what lets an empty host, path, query or fragment through.
    return true;
}

// These predicates name only what a part allows beyond the set that matches accepts by itself.
bool isPchar(char c) { return c == ':' || c == '@'; }
bool isPathChar(char c) { return isPchar(c) || c == '/'; }
bool isQueryChar(char c) { return isPchar(c) || c == '/' || c == '?'; }

bool isScheme(std::string_view s) {
    if (s.empty() || !isAlpha(s.front())) return false;
    for (char c : s)
        if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return false;
    return true;
}

// dec-octet "." dec-octet "." dec-octet "." dec-octet
bool isIPv4(std::string_view s) {
    int parts = 0;
    std::size_t i = 0;
    while (true) {
        std::size_t start = i;
        while (i < s.size() && isDigit(s[i])) ++i;
        std::size_t len = i - start;
        // Refusing a fourth digit here keeps `value` at 999 or less, so the sum below cannot
        // overflow.
        if (len == 0 || len > 3) return false;
        // "0" alone passes, "01" does not.
        if (len > 1 && s[start] == '0') return false;
        int value = 0;
        for (std::size_t k = start; k < i; ++k) value = value * 10 + (s[k] - '0');
        if (value > 255) return false;
        ++parts;
        // The fourth number must also end the text, so "1.2.3.4." and "1.2.3.4.5" fail here.
        if (parts == 4) return i == s.size();
        if (i >= s.size() || s[i] != '.') return false;
        ++i;
    }
}

// One side of a "::" (or the whole address without one): h16 groups
// separated by ":", the last of which may be an IPv4 address. Counts the
// 16-bit pieces it stands for.
bool readGroups(std::string_view s, bool ipv4Allowed, int& pieces) {
    pieces = 0;
    // An empty side of "::" stands for no pieces, as in "::1". An empty address without a gap also
    // gets here, and isIPv6 refuses it because 0 is not 8.
    if (s.empty()) return true;
    std::size_t i = 0;
    while (true) {
        std::size_t end = s.find(':', i);
        std::string_view group = s.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
        // Only the last group may be dotted; an earlier one falls through to the hexadecimal test
        // and fails there.
        if (end == std::string_view::npos && ipv4Allowed && group.find('.') != std::string_view::npos) {
            if (!isIPv4(group)) return false;
            pieces += 2;
            return true;
        }
        // An empty group comes from a colon at either end, as in "1:".
        if (group.empty() || group.size() > 4) return false;
        for (char c : group)
            if (!isHex(c)) return false;
        ++pieces;
        if (end == std::string_view::npos) return true;
        i = end + 1;
    }
}

bool isIPv6(std::string_view s) {
    std::size_t gap = s.find("::");
    if (gap == std::string_view::npos) {
        int pieces = 0;
        return readGroups(s, true, pieces) && pieces == 8;
    }
    std::string_view head = s.substr(0, gap);
    std::string_view tail = s.substr(gap + 2);
    if (tail.find("::") != std::string_view::npos) return false;
    int before = 0;
    int after = 0;
    // The head may not hold an IPv4 address, because that form is allowed only at the very end of
    // the whole address.
    if (!readGroups(head, false, before) || !readGroups(tail, true, after)) return false;
    // The gap has to stand for at least one piece: seven groups and "::" pass, eight do not.
    return before + after <= 7;
}

// "v" 1*HEXDIG "." 1*( unreserved / sub-delims / ":" )
bool isIPvFuture(std::string_view s) {
    if (s.size() < 4 || (s[0] != 'v' && s[0] != 'V')) return false;
    std::size_t dot = s.find('.', 1);
    if (dot == std::string_view::npos || dot == 1 || dot + 1 >= s.size()) return false;
    for (std::size_t i = 1; i < dot; ++i)
        if (!isHex(s[i])) return false;
    for (std::size_t i = dot + 1; i < s.size(); ++i)
        if (!isUnreserved(s[i]) && !isSubDelim(s[i]) && s[i] != ':') return false;
    return true;
}

bool readAuthority(std::string_view authority, Components& out) {
    // The first "@" ends the userinfo. A second one lands in the host or the port, and neither
    // accepts it.
    std::size_t at = authority.find('@');
    if (at != std::string_view::npos) {
        std::string_view userinfo = authority.substr(0, at);
        if (!matches(userinfo, [](char c) { return c == ':'; })) return false;
        out.userinfo = std::string(userinfo);
        authority.remove_prefix(at + 1);
    }
    std::string_view host;
    std::string_view rest;
    // Brackets are looked for before the port's colon, since an IPv6 literal has colons of its
    // own.
    if (!authority.empty() && authority.front() == '[') {
        std::size_t close = authority.find(']');
        if (close == std::string_view::npos) return false;
        std::string_view literal = authority.substr(1, close - 1);
        if (!isIPv6(literal) && !isIPvFuture(literal)) return false;
        // The host keeps its brackets: "[::1]:80" gives "[::1]" and leaves ":80" in `rest`.
        host = authority.substr(0, close + 1);
        rest = authority.substr(close + 1);
    } else {
        std::size_t colon = authority.find(':');
        host = authority.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view{} : authority.substr(colon);
        // reg-name (an IPv4 address is one too).
        if (!matches(host, [](char) { return false; })) return false;
    }
    // `rest` is empty or starts at the colon, except after a "]", where "[::1]x" is refused. "h:"
    // yields a port that is present but empty.
    if (!rest.empty()) {
        if (rest.front() != ':') return false;
        std::string_view port = rest.substr(1);
        for (char c : port)
            if (!isDigit(c)) return false;
        out.port = std::string(port);
    }
    out.host = std::string(host);
    return true;
}

} // namespace

std::optional<Components> parse(std::string_view text) {
    if (text.size() > kMaxLength) return std::nullopt;
    // In a relative reference such as "/a:b" the text before the colon is "/a", which isScheme
    // refuses.
    std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || !isScheme(text.substr(0, colon))) return std::nullopt;

    Components out;
    out.scheme = std::string(text.substr(0, colon));
    std::string_view rest = text.substr(colon + 1);

    // The fragment goes first because it may contain "?": "a:b#c?d" has no query. A second "#"
    // stays in the fragment and fails the match.
    if (std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
        std::string_view fragment = rest.substr(hash + 1);
        if (!matches(fragment, isQueryChar)) return std::nullopt;
        out.fragment = std::string(fragment);
        rest = rest.substr(0, hash);
    }
    // The query is cut before the authority and path are sought, since it may hold slashes; later
    // question marks belong to it.
    if (std::size_t question = rest.find('?'); question != std::string_view::npos) {
        std::string_view query = rest.substr(question + 1);
        if (!matches(query, isQueryChar)) return std::nullopt;
        out.query = std::string(query);
        rest = rest.substr(0, question);
    }

    std::string_view path = rest;
    if (rest.starts_with("//")) {
        std::string_view afterSlashes = rest.substr(2);
        std::size_t slash = afterSlashes.find('/');
        std::string_view authority = afterSlashes.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : afterSlashes.substr(slash);
        if (!readAuthority(authority, out)) return std::nullopt;
    }
    // Without an authority the path cannot begin with "//" (handled above),
    // so absolute, rootless and empty paths all come down to this check.
    if (!matches(path, isPathChar)) return std::nullopt;
    out.path = std::string(path);
    return out;
}

std::optional<std::string> decodeText(std::string_view encoded) {
    std::string out;
    out.reserve(encoded.size());
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        char c = encoded[i];
        if (c == '%') {
            if (encoded.size() - i < 3 || !isHex(encoded[i + 1]) || !isHex(encoded[i + 2])) return std::nullopt;
            // An escape yields one raw byte, not a character: "%C3%A9" becomes two bytes that form
            // "é" together. That is why UTF-8 is checked only on the finished text.
            c = static_cast<char>(hexValue(encoded[i + 1]) * 16 + hexValue(encoded[i + 2]));
            i += 2;
        }
        out += c;
    }
    // Control characters (C0, DEL and C1) have no place in a command or a
    // name, and could rewrite a terminal or a log line that shows them.
    if (!utf8::isSafeText(out)) return std::nullopt;
    return out;
}

} // namespace halvorin::uri
