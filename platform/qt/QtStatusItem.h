// The tray icon and its menu, built afresh from the menu model each time it opens.
#pragma once

#include "platform/StatusItem.h"

#include <QColor>
#include <QImage>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace halvorin::qt {

// Who shows the menu, which decides the keys it can show.
enum class MenuHost {
    // Our own popup, which has the keyboard while it is open: every key it
    // shows works there.
    ours,
    // A tray that reads the menu over D-Bus and shows it itself: keys that
    // work only inside the menu would do nothing there, so they are left out.
    exported,
};

// Replaces the contents of `menu` (submenus included) with `items`. Key
// texts follow the title after a tab (shown right-aligned), in our words
// whatever the host.
void fillMenu(QMenu& menu, const std::vector<platform::MenuItem>& items, MenuHost host = MenuHost::ours);
// Whether a tray host that reads menus over D-Bus (a StatusNotifierWatcher
// with a host) is on the session bus: the tray icon then exports its menu.
bool statusNotifierHostPresent();

// What the desktop backend reads for the glyph's colour: the tray's own
// foreground colour, and what the screen shows in an area of device pixels
// (a null image when it cannot say).
struct TrayReading {
    std::function<std::optional<QColor>()> foreground;
    std::function<QImage(const QRect&)> screen;
};

class QtStatusItem final : public platform::StatusItem {
public:
    explicit QtStatusItem(TrayReading reading = {});
    ~QtStatusItem() override;
    QtStatusItem(const QtStatusItem&) = delete;
    QtStatusItem& operator=(const QtStatusItem&) = delete;

    bool hasButton() const override;
    void setSymbol(const std::string& symbolName, const std::string& accessibilityDescription) override;
    void setMenuBuilder(std::function<std::vector<platform::MenuItem>()> builder) override;
    void setMenuWillOpen(std::function<void()> hook) override;
    void rebuildMenu() override;

    QMenu& menu() { return *m_menu; }
    QSystemTrayIcon& trayIcon() { return *m_tray; }
    const std::string& symbolName() const { return m_symbol; }
    const QColor& glyphColor() const { return m_color; }

private:
    void rebuild();
    void showGlyph();
    QColor chosenColor(const std::vector<QRgb>& behind) const;
    // Reads the panel around the docked icon and recolours the glyph when
    // another colour stands out better.
    void followPanel();

    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_tray;
    std::function<std::vector<platform::MenuItem>()> m_builder;
    std::function<void()> m_willOpen;
    std::string m_symbol;
    TrayReading m_reading;
    QColor m_color;
    // Started each time a tray that embeds the icon has it drawn: the
    // panel is read once the drawing is on screen.
    std::unique_ptr<QTimer> m_readPanel;
    MenuHost m_host = MenuHost::ours;
    bool m_rebuildPending = false;
    bool m_staleWhileOpen = false;
};

std::unique_ptr<platform::StatusItem> makeStatusItem(TrayReading reading = {});

} // namespace halvorin::qt
