// The status item: the program's icon in the panel's tray, with a menu that
// is built afresh each time it opens.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace halvorin::platform {

struct MenuItem {
    std::string title;
    bool separator = false;
    bool enabled = true;
    bool checked = false;
    std::string keyEquivalent; // display text of a shortcut, e.g. "Ctrl+Alt+Left"
    // The key is no global hot key: it works only while the menu is open, so
    // a tray that shows the menu itself leaves it out.
    bool keyInMenuOnly = false;
    std::string toolTip;
    std::function<void()> action;
    std::vector<MenuItem> submenu;

    static MenuItem separatorItem() {
        MenuItem item;
        item.separator = true;
        return item;
    }
};

class StatusItem {
public:
    virtual ~StatusItem() = default;
    // False when the tray cannot show an icon; the menu still attaches.
    virtual bool hasButton() const = 0;
    // One of the program's own glyphs, named like the system symbols
    // ("rectangle.split.2x1"), with a description for screen readers.
    virtual void setSymbol(const std::string& symbolName, const std::string& accessibilityDescription) = 0;
    // Called every time the menu is about to open; its items are shown.
    virtual void setMenuBuilder(std::function<std::vector<MenuItem>()> builder) = 0;
    // Called when the menu is about to open, before it is built. Trays that
    // read the menu without saying so never call it.
    virtual void setMenuWillOpen(std::function<void()> hook) = 0;
    // The menu's inputs changed: build it again soon, for trays that show
    // the menu they last read. Never inside the item being chosen, and not
    // while the menu is open (it is built again when it next opens).
    virtual void rebuildMenu() = 0;
};

} // namespace halvorin::platform
