// One card of the picker: a window to place, an application to launch, or the tile that opens the application list.
#pragma once

#include "engine/AXWindow.h"
#include "picker/PickerImage.h"

#include <optional>
#include <string>
#include <string_view>

namespace halvorin {

struct PickerItem {
    static constexpr std::string_view kBrowseTileName = "Open an app…";

    // The item's index in its model's items; also its identity in the view
    // and the key of its preview.
    int id = 0;
    // The window to place; only window items have one.
    AXWindowRef window;
    // The window's title; empty for the other kinds.
    std::string title;
    // The application's name ("Open an app…" for the browse tile).
    std::string appName;
    // The application's icon: the running application's for window items,
    // the installed one's for application items; null for none.
    PickerImageRef icon;
    // The application is usually paired with the window that stays.
    bool usualPartner = false;
    // Absent for the browse tile and for windows whose application has none.
    std::optional<std::string> bundleID;
    // The application to launch (its desktop entry); only application items.
    std::optional<std::string> appURL;
    bool isBrowseTile = false;

    static PickerItem windowItem(int id, AXWindowRef window, std::string title, std::string appName,
                                 PickerImageRef icon, bool usualPartner, std::optional<std::string> bundleID);
    static PickerItem applicationItem(int id, std::string appName, std::string bundleID, std::string appURL);
    static PickerItem browseTile(int id);

    // What a query is searched in: the application's name, a space and the
    // title for a window item (so "Mail Inbox"), the name alone otherwise.
    std::string searchLabel() const;
};

} // namespace halvorin
