// The picker's keyboard and search.
#include "core/PickerKeys.h"

#include "core/KeyPress.h"
#include "core/Utf8.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <ostream>
#include <utility>

namespace halvorin {

// The labels prepared for searching, shared by every copy of the keys.
struct PickerKeys::Index {
    std::vector<std::string> labels;
    std::set<int> searchOnly;
    std::vector<text::SearchKey> keys;
    std::vector<bool> isSearchOnly;
};

namespace {

// (position mod n) in 0..n-1 for any position, negative ones included. The
// selection can be set from outside to any value, and the wide type keeps
// a step from overflowing.
int wrapped(long long position, std::size_t count) {
    const auto n = static_cast<long long>(count);
    return static_cast<int>(((position % n) + n) % n);
}

// Scalars a key types that are not text: control characters, delete and the
// private-use codes of the function keys.
bool hasNonTextScalar(const std::string& characters) {
    for (char32_t c : text::scalars(characters))
        if (c < 0x20 || c == 0x7F || (c >= 0xF700 && c <= 0xF8FF)) return true;
    return false;
}

// The value of a decimal integer (an optional sign and ASCII digits), when
// the text is one; a value too large to hold counts as out of any range.
std::optional<long long> decimalInteger(const std::string& s) {
    std::size_t start = (!s.empty() && (s[0] == '+' || s[0] == '-')) ? 1 : 0;
    if (start == s.size()) return std::nullopt;
    for (std::size_t i = start; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
    long long value = 0;
    const char* first = s.data() + start;
    const char* last = s.data() + s.size();
    auto [end, error] = std::from_chars(first, last, value);
    if (error == std::errc::result_out_of_range) return std::numeric_limits<long long>::max();
    if (error != std::errc() || end != last) return std::nullopt;
    return s[0] == '-' ? -value : value;
}

} // namespace

bool operator==(const PickerKeys::Outcome& a, const PickerKeys::Outcome& b) {
    using Kind = PickerKeys::Outcome::Kind;
    if (a.kind != b.kind) return false;
    if (a.kind == Kind::pick) return a.index == b.index;
    if (a.kind == Kind::copy) return a.text == b.text;
    return true;
}

std::ostream& operator<<(std::ostream& out, const PickerKeys::Outcome& outcome) {
    using Kind = PickerKeys::Outcome::Kind;
    switch (outcome.kind) {
    case Kind::pick: return out << "pick(" << outcome.index << ")";
    case Kind::copy: return out << "copy(\"" << outcome.text << "\")";
    case Kind::unhandled: return out << "unhandled";
    case Kind::handled: return out << "handled";
    case Kind::close: return out << "close";
    }
    return out;
}

PickerKeys::PickerKeys(std::vector<std::string> labels, std::set<int> searchOnly, std::size_t searchOnlyLimit,
                       std::optional<int> browseTile, std::size_t browseLimit)
    : m_searchOnlyLimit(searchOnlyLimit), m_browseLimit(browseLimit) {
    auto index = std::make_shared<Index>();
    index->keys.reserve(labels.size());
    for (const auto& label : labels) index->keys.emplace_back(label);
    index->isSearchOnly.assign(labels.size(), false);
    for (int i : searchOnly)
        if (i >= 0 && static_cast<std::size_t>(i) < labels.size())
            index->isSearchOnly[static_cast<std::size_t>(i)] = true;
    // A tile that names no item would make `visible` hand out an index the
    // caller cannot use.
    if (browseTile && *browseTile >= 0 && static_cast<std::size_t>(*browseTile) < labels.size())
        m_browseTile = browseTile;
    index->labels = std::move(labels);
    index->searchOnly = std::move(searchOnly);
    m_index = std::move(index);
}

const std::vector<std::string>& PickerKeys::labels() const { return m_index->labels; }
const std::set<int>& PickerKeys::searchOnly() const { return m_index->searchOnly; }

bool PickerKeys::isSearchOnly(int index) const { return m_index->isSearchOnly[static_cast<std::size_t>(index)]; }

std::vector<int> PickerKeys::visible() const {
    if (!query.empty()) return matching();
    const int count = static_cast<int>(m_index->labels.size());
    const int tile = m_browseTile.value_or(-1);
    std::vector<int> out;
    if (browsing) {
        for (int i = 0; i < count && out.size() < m_browseLimit; ++i)
            if (i != tile && isSearchOnly(i)) out.push_back(i);
        return out;
    }
    for (int i = 0; i < count; ++i)
        if (i != tile && !isSearchOnly(i)) out.push_back(i);
    if (m_browseTile) out.push_back(*m_browseTile);
    return out;
}

std::vector<int> PickerKeys::matching() const {
    const int count = static_cast<int>(m_index->labels.size());
    const int tile = m_browseTile.value_or(-1);
    const text::SearchKey needle(query);
    std::vector<int> out;
    std::vector<int> leading, trailing; // search-only matches that begin with the query, and the others
    for (int i = 0; i < count; ++i) {
        if (i == tile) continue;
        const auto& key = m_index->keys[static_cast<std::size_t>(i)];
        if (!key.contains(needle)) continue;
        if (!isSearchOnly(i)) {
            out.push_back(i);
        } else if (key.startsWith(needle)) {
            if (leading.size() < m_searchOnlyLimit) leading.push_back(i);
        } else if (trailing.size() < m_searchOnlyLimit) {
            trailing.push_back(i);
        }
    }
    // Search-only matches share one allowance, those that begin with the query first.
    const std::size_t fromLeading = std::min(leading.size(), m_searchOnlyLimit);
    const std::size_t fromTrailing = std::min(trailing.size(), m_searchOnlyLimit - fromLeading);
    out.insert(out.end(), leading.begin(), leading.begin() + static_cast<std::ptrdiff_t>(fromLeading));
    out.insert(out.end(), trailing.begin(), trailing.begin() + static_cast<std::ptrdiff_t>(fromTrailing));
    return out;
}

void PickerKeys::startBrowsing() {
    browsing = true;
    query.clear();
    selected = 0;
}

// The cards visible before a key, worked out only for the keys that need
// them (typing a letter does not), and before any change.
class PickerKeys::Shown {
public:
    explicit Shown(const PickerKeys& keys) : m_keys(keys) {}
    const std::vector<int>& get() {
        if (!m_cards) m_cards = m_keys.visible();
        return *m_cards;
    }
    std::size_t size() { return get().size(); }

private:
    const PickerKeys& m_keys;
    std::optional<std::vector<int>> m_cards;
};

PickerKeys::Outcome PickerKeys::handle(const KeyPress& key, const std::optional<std::string>& clipboard) {
    Shown shown(*this);
    const bool wasAllSelected = std::exchange(allSelected, false);
    if (key.has(modifier::kCommand)) return commandKey(key.keyCode, wasAllSelected, clipboard);
    if (auto outcome = namedKey(key, wasAllSelected, shown)) return *outcome;
    // Control (and Command) with a letter is a shortcut of someone else's.
    if (!key.characters || key.characters->empty() || key.has(modifier::kControl)) return Outcome::unhandled();
    return typed(*key.characters, wasAllSelected, shown);
}

PickerKeys::Outcome PickerKeys::commandKey(int keyCode, bool wasAllSelected,
                                           const std::optional<std::string>& clipboard) {
    switch (keyCode) {
    case keycode::kA: allSelected = !query.empty(); return Outcome::handled();
    case keycode::kX: {
        if (!wasAllSelected) return Outcome::handled();
        std::string old = std::exchange(query, std::string());
        selected = 0;
        return Outcome::copy(std::move(old));
    }
    case keycode::kC: return wasAllSelected ? Outcome::copy(query) : Outcome::handled();
    case keycode::kV: paste(clipboard, wasAllSelected); return Outcome::handled();
    case keycode::kDelete: clearQuery(); return Outcome::handled();
    default: return Outcome::unhandled();
    }
}

std::optional<PickerKeys::Outcome> PickerKeys::namedKey(const KeyPress& key, bool wasAllSelected, Shown& shown) {
    const auto step = [&](long long by) {
        if (const std::size_t n = shown.size(); n > 0) selected = wrapped(static_cast<long long>(selected) + by, n);
        return Outcome::handled();
    };
    switch (key.keyCode) {
    case keycode::kEscape: return escape();
    case keycode::kReturn:
    case keycode::kKeypadEnter: {
        const std::size_t n = shown.size();
        // Only a selection inside `visible` picks: one set from outside may
        // lie anywhere, negative values included.
        if (n > 0 && selected >= 0 && static_cast<std::size_t>(selected) < n)
            return Outcome::pick(shown.get()[static_cast<std::size_t>(selected)]);
        return Outcome::handled();
    }
    case keycode::kTab: {
        const auto n = static_cast<long long>(shown.size());
        return step(key.has(modifier::kShift) ? n - 1 : 1);
    }
    case keycode::kLeftArrow:
    case keycode::kUpArrow: return step(-1);
    case keycode::kRightArrow:
    case keycode::kDownArrow: return step(1);
    case keycode::kDelete:
        if (key.has(modifier::kOption)) deleteWord();
        else if (wasAllSelected) clearQuery();
        else if (!query.empty()) {
            query = text::dropLastCharacter(query);
            selected = 0;
        }
        return Outcome::handled();
    default: return std::nullopt;
    }
}

PickerKeys::Outcome PickerKeys::escape() {
    if (!query.empty()) {
        clearQuery();
        return Outcome::handled();
    }
    if (browsing) {
        browsing = false;
        selected = 0;
        return Outcome::handled();
    }
    return Outcome::close();
}

PickerKeys::Outcome PickerKeys::typed(const std::string& characters, bool wasAllSelected, Shown& shown) {
    // Ill-formed bytes are no text a user typed; they must not reach the query.
    if (!utf8::isValid(characters) || hasNonTextScalar(characters)) return Outcome::unhandled();
    if (query.empty()) {
        if (auto k = decimalInteger(characters); k && *k >= 1 && *k <= 9) {
            if (static_cast<std::size_t>(*k) > shown.size()) return Outcome::handled();
            return Outcome::pick(shown.get()[static_cast<std::size_t>(*k - 1)]);
        }
    }
    query = wasAllSelected ? characters : query + characters;
    selected = 0;
    return Outcome::handled();
}

void PickerKeys::clearQuery() {
    query.clear();
    selected = 0;
}

void PickerKeys::paste(const std::optional<std::string>& clipboard, bool replace) {
    const std::string piece = text::trimSpaces(text::firstNonEmptyLine(clipboard.value_or(std::string())));
    if (piece.empty()) return;
    query = text::prefixCharacters((replace ? std::string() : query) + piece, kPasteLimit);
    selected = 0;
}

void PickerKeys::deleteWord() {
    std::vector<std::string> chars = text::characters(query);
    while (!chars.empty() && chars.back() == " ") chars.pop_back();
    while (!chars.empty() && chars.back() != " ") chars.pop_back();
    std::string rest;
    for (const auto& c : chars) rest += c;
    query = std::move(rest);
    selected = 0;
}

} // namespace halvorin
