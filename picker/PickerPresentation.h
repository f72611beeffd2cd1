// What the picker view shows for a state of the model: its sections, texts, number badges, accessibility labels and the
// caret's blink.
#pragma once

#include "picker/PickerItem.h"
#include "picker/PickerModel.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvorin::PickerPresentation {

inline constexpr std::string_view kBrowsingTitle = "Open an app in this spot";
inline constexpr std::string_view kNoWindows = "No other windows — type an app's name to open it here";
inline constexpr std::string_view kHint = "Type to search windows and apps  ·  1–9 to pick  ·  Esc to close";
inline constexpr std::string_view kBrowsingHint = "Type to search all your apps  ·  Esc to go back to windows";
inline constexpr std::string_view kPreviewsButton = "Show live previews";
inline constexpr std::string_view kPreviewsTip = "Grants Screen Recording so cards show what's in each window";
inline constexpr std::string_view kPartnerTip = "You usually pair this app here";
inline constexpr std::string_view kBrowseTileCaption = "Launch an app right here";
inline constexpr std::string_view kOpenCapsule = "Open";
inline constexpr std::string_view kSearchPlaceholder = "Search windows or apps";
// The caret stays solid this long after an edit, then blinks at this pace.
inline constexpr double kCaretPeriod = 0.53;

// One card: its position in the model's visible list (numbering and
// selection run across sections) and its item.
struct Card {
    int index = 0;
    const PickerItem* item = nullptr;
};

struct Section {
    // Empty for the one grid that has no header.
    std::string title;
    std::string symbol;
    std::vector<Card> cards;
};

// The sections for the visible cards, by the first rule that applies:
// browsing with an empty query, the applications; an empty query with
// suggestions, "Suggested" then "Other windows" (even when empty); a query,
// "Windows" then "Open an app here", each only with cards; else one grid.
std::vector<Section> sections(const PickerModel& model);

std::string headerTitle(const PickerModel& model);
// Shown instead of the cards when none is visible.
std::string emptyMessage(std::string_view query);
std::string_view footerHint(bool browsing);

// "1" to "9" on the first nine cards while the query is empty.
std::optional<std::string> badge(int index, std::string_view query);
// The label under a card: the window's title when it says more than the
// application's name, else the name.
std::string cardText(const PickerItem& item);
std::string accessibilityLabel(const PickerItem& item);
std::string accessibilityHint(int index, std::string_view query);
// The filter field's accessibility value.
std::string searchValue(std::string_view query);

// The caret's opacity at a tick `secondsSinceEdit` after the last edit:
// solid for the first period, then off in odd periods and on in even ones.
double caretOpacity(double secondsSinceEdit);

} // namespace halvorin::PickerPresentation
