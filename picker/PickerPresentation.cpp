// The picker view's rules for sections, texts, badges and the caret.
#include "picker/PickerPresentation.h"

#include <algorithm>
#include <cmath>

namespace halvorin::PickerPresentation {

// Works out what the view shows from the model or from plain arguments, and keeps no state of its
// own. Cards are numbered once, before they are divided into sections, so an index means the same
// place in the visible list whichever section holds the card. The cards point at items owned by
// the model, so sections must not be kept longer than the model.
std::vector<Section> sections(const PickerModel& model) {
    const auto visible = model.visible();
    const PickerKeys& keys = model.keys();
    std::vector<Card> all;
    all.reserve(visible.size());
    for (std::size_t i = 0; i < visible.size(); ++i) all.push_back({static_cast<int>(i), visible[i]});

    if (keys.browsing && keys.query.empty()) return {{"Apps — pick one to open it here", "square.grid.3x3", all}};
    if (keys.query.empty() && model.suggestedCount() > 0) {
        // The visible list can be shorter than the suggestion count, and an iterator past its end
        // would be undefined: 3 suggestions with 2 cards split at 2 and leave the second section
        // empty.
        const auto split = std::min(all.size(), static_cast<std::size_t>(model.suggestedCount()));
        return {
            {"Suggested", "sparkles", {all.begin(), all.begin() + static_cast<std::ptrdiff_t>(split)}},
            {"Other windows", "macwindow.on.rectangle", {all.begin() + static_cast<std::ptrdiff_t>(split), all.end()}}};
    }
    if (!keys.query.empty()) {
        Section windows{"Windows", "macwindow.on.rectangle", {}};
        Section apps{"Open an app here", "arrow.up.forward.app", {}};
        // Cards go over in visible order, so each section keeps that order while its indexes may
        // have gaps.
        for (const Card& card : all)
            (card.item->window || card.item->isBrowseTile ? windows : apps).cards.push_back(card);
        std::vector<Section> out;
        if (!windows.cards.empty()) out.push_back(std::move(windows));
        if (!apps.cards.empty()) out.push_back(std::move(apps));
        return out;
    }
    return {{{}, {}, all}};
}

std::string headerTitle(const PickerModel& model) {
    return model.keys().browsing ? std::string(kBrowsingTitle) : model.title;
}

std::string emptyMessage(std::string_view query) {
    if (query.empty()) return std::string(kNoWindows);
    return "Nothing matches \u201C" + std::string(query) + "\u201D";
}

std::string_view footerHint(bool browsing) { return browsing ? kBrowsingHint : kHint; }

std::optional<std::string> badge(int index, std::string_view query) {
    // Index 8 is the last to get a badge, \"9\"; accessibilityHint uses the same bounds, so the
    // two should change together.
    if (!query.empty() || index < 0 || index > 8) return std::nullopt;
    return std::to_string(index + 1);
}

std::string cardText(const PickerItem& item) {
    return !item.title.empty() && item.title != item.appName ? item.title : item.appName;
}

// A window titled \"Inbox\" of the application \"Mail\" reads \"Mail, Inbox\"; without a title it
// reads just \"Mail\".
std::string accessibilityLabel(const PickerItem& item) {
    if (item.isBrowseTile) return "Open an app here";
    if (item.window) return item.title.empty() ? item.appName : item.appName + ", " + item.title;
    return "Open " + item.appName;
}

std::string accessibilityHint(int index, std::string_view query) {
    if (!query.empty() || index < 0 || index > 8) return {};
    return "Press " + std::to_string(index + 1) + " to choose";
}

std::string searchValue(std::string_view query) { return query.empty() ? "empty" : std::string(query); }

double caretOpacity(double secondsSinceEdit) {
    // Before the first period ends (and for a time that is no number) the caret is solid.
    if (!(secondsSinceEdit >= kCaretPeriod)) return 1;
    // The parity of the period's number, taken without an integer that could overflow.
    const double periods = std::floor(secondsSinceEdit / kCaretPeriod);
    // With a period of 0.53, 0.6 seconds falls in period 1 and hides the caret, 1.2 seconds in
    // period 2 and shows it. An infinite time makes fmod return NaN, which is not equal to 1, so
    // the caret stays solid.
    return std::fmod(periods, 2.0) == 1.0 ? 0 : 1;
}

} // namespace halvorin::PickerPresentation
