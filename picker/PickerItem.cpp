// The three kinds of picker card.
#include "picker/PickerItem.h"

#include <utility>

namespace halvorin {

// Makes each kind of card by filling in the fields that kind uses and leaving the rest at their
// defaults. No field names the kind outright: the tile is told by isBrowseTile, a window item by
// its non-null window, and an application item by having neither. A factory that set another
// kind's mark would therefore change how the card is searched, grouped and picked.
PickerItem PickerItem::windowItem(int id, AXWindowRef window, std::string title, std::string appName,
                                  PickerImageRef icon, bool usualPartner, std::optional<std::string> bundleID) {
    PickerItem item;
    item.id = id;
    item.window = std::move(window);
    item.title = std::move(title);
    item.appName = std::move(appName);
    item.icon = std::move(icon);
    item.usualPartner = usualPartner;
    item.bundleID = std::move(bundleID);
    return item;
}

PickerItem PickerItem::applicationItem(int id, std::string appName, std::string bundleID, std::string appURL) {
    PickerItem item;
    item.id = id;
    item.appName = std::move(appName);
    item.bundleID = std::move(bundleID);
    item.appURL = std::move(appURL);
    return item;
}

PickerItem PickerItem::browseTile(int id) {
    PickerItem item;
    item.id = id;
    item.appName = std::string(kBrowseTileName);
    item.isBrowseTile = true;
    return item;
}

std::string PickerItem::searchLabel() const {
    if (window && !isBrowseTile) return appName + " " + title;
    return appName;
}

} // namespace halvorin
