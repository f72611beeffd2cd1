// Text rules as a user sees text, through QtCore's Unicode support.
#include "core/UnicodeText.h"

#include <QChar>
#include <QList>
#include <QString>
#include <QStringDecoder>
#include <QStringView>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace halvorin::text {

namespace {

QString toQString(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

std::string toStd(const QString& s) {
    const QByteArray bytes = s.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

bool isAscii(const QString& s) {
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// Canonical composition, then full case folding. Qt's own case folding maps
// one character to one, so "ß" would never meet "ss"; going through the full
// upper-case mapping first (which expands "ß" to "SS" and the ligatures to
// their letters) and folding that gives the full folding a user expects. The
// final composition puts back together what the mappings decomposed.
QString fold(const QString& s) {
    if (isAscii(s)) return s.toLower();
    const QString composed = s.normalized(QString::NormalizationForm_C);
    return composed.toUpper().toCaseFolded().normalized(QString::NormalizationForm_C);
}

// Every grapheme boundary of `s`, 0 and s.size() included.
std::vector<qsizetype> graphemeBoundaries(const QString& s) {
    std::vector<qsizetype> out{0};
    if (s.isEmpty()) return out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    for (qsizetype p = finder.toNextBoundary(); p != -1; p = finder.toNextBoundary()) out.push_back(p);
    if (out.back() != s.size()) out.push_back(s.size());
    return out;
}

bool isLineBreak(QChar c) {
    switch (c.unicode()) {
    case 0x000A: // line feed
    case 0x000B: // vertical tab
    case 0x000C: // form feed
    case 0x000D: // carriage return
    case 0x0085: // next line
    case 0x2028: // line separator
    case 0x2029: // paragraph separator
        return true;
    default: return false;
    }
}

// A character made only of space separators and tabs.
bool isSpaceCharacter(QStringView character) {
    if (character.isEmpty()) return false;
    for (char32_t scalar : character.toUcs4()) {
        if (scalar == U'\t') continue;
        if (QChar::category(scalar) != QChar::Separator_Space) return false;
    }
    return true;
}

} // namespace

SearchKey::SearchKey(std::string_view utf8) {
    const QString source = toQString(utf8);
    const QString folded = fold(source);
    m_folded = folded.toStdU16String();
    if (isAscii(folded) && !folded.contains(QStringLiteral("\r\n"))) return;
    m_boundaries.assign(static_cast<std::size_t>(folded.size()) + 1, false);
    for (qsizetype p : graphemeBoundaries(folded)) m_boundaries[static_cast<std::size_t>(p)] = true;
}

bool SearchKey::isBoundary(std::size_t position) const {
    return m_boundaries.empty() || (position < m_boundaries.size() && m_boundaries[position]);
}

bool SearchKey::contains(const SearchKey& needle) const {
    if (needle.m_folded.empty()) return true;
    // Both sides are folded already: what is left is an exact search of
    // UTF-16 code units, with the match checked against the boundaries.
    const std::u16string_view hay(m_folded);
    const std::u16string_view what(needle.m_folded);
    for (std::size_t from = 0;;) {
        const std::size_t at = hay.find(what, from);
        if (at == std::u16string_view::npos) return false;
        if (isBoundary(at) && isBoundary(at + what.size())) return true;
        from = at + 1;
    }
}

bool SearchKey::startsWith(const SearchKey& needle) const {
    if (needle.m_folded.size() > m_folded.size()) return false;
    return std::equal(needle.m_folded.begin(), needle.m_folded.end(), m_folded.begin()) &&
           isBoundary(needle.m_folded.size());
}

bool containsIgnoringCase(std::string_view haystack, std::string_view needle) {
    return SearchKey(haystack).contains(SearchKey(needle));
}

std::size_t characterCount(std::string_view utf8) { return graphemeBoundaries(toQString(utf8)).size() - 1; }

std::vector<std::string> characters(std::string_view utf8) {
    const QString s = toQString(utf8);
    const auto bounds = graphemeBoundaries(s);
    std::vector<std::string> out;
    out.reserve(bounds.size() - 1);
    for (std::size_t k = 0; k + 1 < bounds.size(); ++k)
        out.push_back(toStd(s.mid(bounds[k], bounds[k + 1] - bounds[k])));
    return out;
}

std::string prefixCharacters(std::string_view utf8, std::size_t count) {
    const QString s = toQString(utf8);
    const auto bounds = graphemeBoundaries(s);
    if (count + 1 >= bounds.size()) return std::string(utf8);
    return toStd(s.left(bounds[count]));
}

std::string dropLastCharacter(std::string_view utf8) {
    const QString s = toQString(utf8);
    const auto bounds = graphemeBoundaries(s);
    if (bounds.size() < 2) return {};
    return toStd(s.left(bounds[bounds.size() - 2]));
}

std::string lastCharacter(std::string_view utf8) {
    const QString s = toQString(utf8);
    const auto bounds = graphemeBoundaries(s);
    if (bounds.size() < 2) return {};
    return toStd(s.mid(bounds[bounds.size() - 2]));
}

std::string firstNonEmptyLine(std::string_view utf8) {
    const QString s = toQString(utf8);
    qsizetype start = 0;
    for (qsizetype i = 0; i <= s.size(); ++i) {
        if (i < s.size() && !isLineBreak(s[i])) continue;
        if (i > start) return toStd(s.mid(start, i - start));
        start = i + 1;
    }
    return {};
}

std::string trimSpaces(std::string_view utf8) {
    const QString s = toQString(utf8);
    const auto bounds = graphemeBoundaries(s);
    const std::size_t characters = bounds.size() - 1;
    auto isSpaceAt = [&](std::size_t k) {
        return isSpaceCharacter(QStringView(s).mid(bounds[k], bounds[k + 1] - bounds[k]));
    };
    std::size_t first = 0;
    while (first < characters && isSpaceAt(first)) ++first;
    std::size_t end = characters;
    while (end > first && isSpaceAt(end - 1)) --end;
    if (first == 0 && end == characters) return std::string(utf8);
    return toStd(s.mid(bounds[first], bounds[end] - bounds[first]));
}

std::vector<char32_t> scalars(std::string_view utf8) {
    const QList<uint> ucs4 = toQString(utf8).toUcs4();
    return std::vector<char32_t>(ucs4.begin(), ucs4.end());
}

} // namespace halvorin::text
