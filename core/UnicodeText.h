// Text rules as a user sees text: case-insensitive search, user-perceived characters, lines and spaces.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace halvorin::text {

// A string prepared once for many case-insensitive searches. Both sides of a
// search are brought to one form (canonical composition, then full case
// folding), so "STRASSE" finds "Straße" and a decomposed "é" finds a
// precomposed one. A match must begin and end between user-perceived
// characters of the searched text: "e" does not find the "é" of "café", and
// one person does not find a family emoji.
class SearchKey {
public:
    SearchKey() = default;
    explicit SearchKey(std::string_view utf8);

    bool empty() const { return m_folded.empty(); }
    // Whether `needle` occurs in this text. An empty needle is found anywhere.
    bool contains(const SearchKey& needle) const;
    // Whether this text begins with `needle`, ending between two characters.
    bool startsWith(const SearchKey& needle) const;

private:
    bool isBoundary(std::size_t position) const;

    std::u16string m_folded;
    // Grapheme boundaries by UTF-16 position; empty when every position is
    // one (plain ASCII without a carriage return and line feed pair).
    std::vector<bool> m_boundaries;
};

// Case-insensitive containment, as SearchKey compares.
bool containsIgnoringCase(std::string_view haystack, std::string_view needle);

// User-perceived characters (extended grapheme clusters).
std::size_t characterCount(std::string_view utf8);
// The text cut into its user-perceived characters, in order.
std::vector<std::string> characters(std::string_view utf8);
// The first `count` user-perceived characters (all of them when there are fewer).
std::string prefixCharacters(std::string_view utf8, std::size_t count);
// The text without its last user-perceived character; empty stays empty.
std::string dropLastCharacter(std::string_view utf8);
// The last user-perceived character; empty for empty text.
std::string lastCharacter(std::string_view utf8);

// The first non-empty line: the text is split at every line break (line
// feed, vertical tab, form feed, carriage return, carriage return with line
// feed, next line, line separator, paragraph separator); empty when every
// piece is empty.
std::string firstNonEmptyLine(std::string_view utf8);
// Without leading and trailing characters made only of spaces (any Unicode
// space separator) and tabs.
std::string trimSpaces(std::string_view utf8);
// Each Unicode scalar of the text, decoded from UTF-8 (ill-formed sequences
// become U+FFFD).
std::vector<char32_t> scalars(std::string_view utf8);

} // namespace halvorin::text
