// The picker's keyboard and search: the query, the selected card, select-all, browsing, and what each key does.
#pragma once

#include "core/KeyPress.h"
#include "core/UnicodeText.h"

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace halvorin {

// Items are known only by their index and their search label. A plain value:
// copies are cheap (the prepared labels are shared) and independent.
class PickerKeys {
public:
    // What the caller should do after a key press.
    struct Outcome {
        enum class Kind { pick, copy, unhandled, handled, close };

        Kind kind = Kind::unhandled;
        int index = 0;    // the item to act on, for pick
        std::string text; // the text to put on the pasteboard, for copy

        static Outcome pick(int index) { return {Kind::pick, index, {}}; }
        static Outcome copy(std::string text) { return {Kind::copy, 0, std::move(text)}; }
        static Outcome unhandled() { return {Kind::unhandled, 0, {}}; }
        static Outcome handled() { return {Kind::handled, 0, {}}; }
        static Outcome close() { return {Kind::close, 0, {}}; }

        // The case and, for pick and copy, its value.
        friend bool operator==(const Outcome& a, const Outcome& b);
        friend std::ostream& operator<<(std::ostream& out, const Outcome& outcome);
    };

    // A paste is cut to this many user-perceived characters; typing is not.
    static constexpr std::size_t kPasteLimit = 100;

    PickerKeys(std::vector<std::string> labels, std::set<int> searchOnly, std::size_t searchOnlyLimit,
               std::optional<int> browseTile, std::size_t browseLimit);

    const std::vector<std::string>& labels() const;
    const std::set<int>& searchOnly() const;
    std::size_t searchOnlyLimit() const { return m_searchOnlyLimit; }
    // A browse tile index outside the labels counts as no tile.
    std::optional<int> browseTile() const { return m_browseTile; }
    std::size_t browseLimit() const { return m_browseLimit; }

    // The search text (UTF-8).
    std::string query;
    // Position in `visible` of the selected card. Set freely from outside;
    // a value outside `visible` selects nothing.
    int selected = 0;
    // The whole query is selected (Command-A).
    bool allSelected = false;
    // The full application list is shown.
    bool browsing = false;

    // The item indexes shown now, in display order.
    std::vector<int> visible() const;

    // Sets `selected` as given, without a bounds check (the pointer).
    void select(int index) { selected = index; }
    // Browsing on, query emptied, selection 0.
    void startBrowsing();

    // One key press. Command with a key edits the query as a text field
    // does; Control with a key belongs to no one here. `clipboard` is the
    // pasteboard's text, read by the caller only for Command-V.
    Outcome handle(const KeyPress& key, const std::optional<std::string>& clipboard = std::nullopt);

private:
    struct Index;
    class Shown;

    // `visible` while there is a query.
    std::vector<int> matching() const;
    Outcome commandKey(int keyCode, bool wasAllSelected, const std::optional<std::string>& clipboard);
    // Escape, Return, Tab, the arrows and Delete; nothing for other keys.
    std::optional<Outcome> namedKey(const KeyPress& key, bool wasAllSelected, Shown& shown);
    Outcome escape();
    Outcome typed(const std::string& characters, bool wasAllSelected, Shown& shown);
    void clearQuery();

    void paste(const std::optional<std::string>& clipboard, bool replace);
    void deleteWord();
    bool isSearchOnly(int index) const;

    std::shared_ptr<const Index> m_index;
    std::size_t m_searchOnlyLimit = 0;
    std::optional<int> m_browseTile;
    std::size_t m_browseLimit = 0;
};

} // namespace halvorin
