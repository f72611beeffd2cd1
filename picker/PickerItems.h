// The picker's cards from what the desktop offers: the windows in ranked
// order, then the applications without a window, then the browse tile.
#pragma once

#include "picker/AppIndex.h"
#include "picker/PickerItem.h"
#include "platform/Workspace.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace halvorin {

// Everything the cards are made from, read from the desktop beforehand.
struct PickerOffer {
    // One window on offer, with its title and its running application.
    struct Window {
        AXWindowRef window;
        std::string title;
        std::optional<platform::RunningApplication> owner;
    };
    std::vector<Window> windows;
    // The applications of the windows that stay: the windows of their usual
    // partners come first, and they themselves are not offered to launch.
    std::vector<std::string> stayingIDs;
    // The installed applications.
    std::vector<AppIndex::App> apps;

    // An application's usage score now (0 for none).
    std::function<double(const std::string& bundleID)> usage;
    // How often `bundleID` was tiled beside `partner`.
    std::function<int(const std::string& partner, const std::string& bundleID)> pairCount;
    // A running application's icon.
    std::function<PickerImageRef(const platform::RunningApplication&)> icon;
    // An installed application's icon, for the cards that launch one.
    std::function<PickerImageRef(const AppIndex::App&)> installedIcon;
};

struct PickerCards {
    std::vector<PickerItem> items;
    // How many of the first items form the "Suggested" section.
    int suggestedCount = 0;
};

// The cards in display order, their ids their positions: the windows ranked
// by usual partners and usage; then every application that has no window
// on offer and is not one that stays, most used first and by name; then,
// when there is any such application, the browse tile.
PickerCards makePickerCards(const PickerOffer& offer);

} // namespace halvorin
