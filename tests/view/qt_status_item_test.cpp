// The tray menu: rebuilt from the model each time it opens, with titles,
// separators, enabled state, check marks, shortcut text, tool tips,
// submenus and actions.
#include "platform/qt/QtStatusItem.h"

#include "support/QtTestApp.h"

#include <QAction>
#include <QApplication>
#include <QPalette>
#include <QTest>

#include <algorithm>
#include <gtest/gtest.h>

namespace halvorin::qt {
namespace {

using platform::MenuItem;

MenuItem item(std::string title, std::function<void()> action = {}) {
    MenuItem m;
    m.title = std::move(title);
    m.action = std::move(action);
    return m;
}

class QtStatusItemTest : public ::testing::Test {
protected:
    // What happens when the user opens the menu.
    void open() { emit status.menu().aboutToShow(); }
    QList<QAction*> actions() { return status.menu().actions(); }

    // The application object comes before the first widget.
    QApplication& app = test::qtApp<QApplication>();
    QtStatusItem status;
};

TEST_F(QtStatusItemTest, MenuShowsTheModelsItems) {
    int leftHalf = 0, quit = 0, grantClicks = 0;
    status.setMenuBuilder([&] {
        MenuItem left = item("Left Half", [&] { ++leftHalf; });
        left.keyEquivalent = "Ctrl+Alt+Left";
        left.toolTip = "Move the window to the left half";
        MenuItem grant = item("Grant Access…", [&] { ++grantClicks; });
        grant.enabled = false;
        MenuItem snap = item("Snap Groups & Pairs");
        snap.checked = true;
        MenuItem layouts = item("Layouts");
        layouts.submenu = {item("Work"), MenuItem::separatorItem(), item("Home")};
        return std::vector<MenuItem>{left,
                                     grant,
                                     MenuItem::separatorItem(),
                                     snap,
                                     layouts,
                                     MenuItem::separatorItem(),
                                     item("Quit Halvorin", [&] { ++quit; })};
    });
    open();

    auto a = actions();
    ASSERT_EQ(a.size(), 7);
    EXPECT_EQ(a[0]->text(), QString::fromUtf8("Left Half\tCtrl+Alt+Left"));
    EXPECT_EQ(a[0]->toolTip(), "Move the window to the left half");
    EXPECT_TRUE(a[0]->isEnabled());
    EXPECT_FALSE(a[0]->isChecked());
    EXPECT_TRUE(status.menu().toolTipsVisible());

    EXPECT_EQ(a[1]->text(), QString::fromUtf8("Grant Access…"));
    EXPECT_FALSE(a[1]->isEnabled());
    EXPECT_TRUE(a[2]->isSeparator());

    // An ampersand in a title is shown, not taken as a mnemonic.
    EXPECT_EQ(a[3]->text(), "Snap Groups && Pairs");
    EXPECT_TRUE(a[3]->isCheckable());
    EXPECT_TRUE(a[3]->isChecked());

    ASSERT_NE(a[4]->menu(), nullptr);
    EXPECT_EQ(a[4]->text(), "Layouts");
    auto sub = a[4]->menu()->actions();
    ASSERT_EQ(sub.size(), 3);
    EXPECT_EQ(sub[0]->text(), "Work");
    EXPECT_TRUE(sub[1]->isSeparator());
    EXPECT_EQ(sub[2]->text(), "Home");

    EXPECT_TRUE(a[5]->isSeparator());
    a[0]->trigger();
    a[6]->trigger();
    a[6]->trigger();
    EXPECT_EQ(leftHalf, 1);
    EXPECT_EQ(quit, 2);
    // Disabled items do not act.
    a[1]->trigger();
    EXPECT_EQ(grantClicks, 0);
}

TEST_F(QtStatusItemTest, MenuIsBuiltAfreshEachTimeItOpens) {
    int builds = 0;
    status.setMenuBuilder([&] {
        ++builds;
        MenuItem sub = item("Layouts");
        sub.submenu = {item("Layout " + std::to_string(builds))};
        return std::vector<MenuItem>{item("Build " + std::to_string(builds)), sub};
    });
    EXPECT_EQ(builds, 0) << "nothing is built before the menu opens";
    for (int i = 1; i <= 3; ++i) {
        open();
        EXPECT_EQ(builds, i);
        auto a = actions();
        ASSERT_EQ(a.size(), 2);
        EXPECT_EQ(a[0]->text(), QString("Build %1").arg(i));
        EXPECT_EQ(a[1]->menu()->actions().at(0)->text(), QString("Layout %1").arg(i));
        // Submenus of earlier builds do not pile up.
        EXPECT_EQ(status.menu().findChildren<QMenu*>(Qt::FindDirectChildrenOnly).size(), 1);
    }
}

TEST_F(QtStatusItemTest, ChangedInputsRebuildTheMenuLaterAndOnce) {
    std::vector<std::string> calls;
    int builds = 0;
    status.setMenuWillOpen([&] { calls.push_back("willOpen"); });
    status.setMenuBuilder([&] {
        calls.push_back("build");
        ++builds;
        // The item rebuilds the menu from its own action, as a rule change
        // chosen in the menu does: the action must survive it.
        return std::vector<MenuItem>{item("Build " + std::to_string(builds), [this] { status.rebuildMenu(); })};
    });
    open();
    EXPECT_EQ(calls, (std::vector<std::string>{"willOpen", "build"}));
    calls.clear();

    actions().at(0)->trigger();
    status.rebuildMenu();
    status.rebuildMenu();
    EXPECT_TRUE(calls.empty()) << "not inside the chosen item";
    ASSERT_TRUE(test::waitUntil([&] { return !calls.empty(); }));
    QApplication::processEvents();
    EXPECT_EQ(calls, std::vector<std::string>{"build"}) << "one rebuild, without an opening";
    EXPECT_EQ(actions().at(0)->text(), "Build 2");
}

// The keys a menu shows: in our words in the title whoever shows the menu,
// never as a QAction shortcut a tray would word its own way; in our own
// popup each works while it is open, and a tray's copy leaves out the keys
// that only the popup could handle.
TEST_F(QtStatusItemTest, EveryKeyAMenuShowsWorksWhileItIsOpen) {
    struct Case {
        std::string key;
        bool inMenuOnly;
        QKeyCombination press;
    };
    const std::vector<Case> cases = {
        {"Ctrl+Alt+Left", false, Qt::CTRL | Qt::ALT | Qt::Key_Left},
        {"Ctrl+Alt+Super+1", false, Qt::CTRL | Qt::ALT | Qt::META | Qt::Key_1},
        {"Ctrl+Shift+Backspace", false, Qt::CTRL | Qt::SHIFT | Qt::Key_Backspace},
        {"Super+,", true, Qt::META | Qt::Key_Comma},
        {"Super+Q", true, Qt::META | Qt::Key_Q},
    };
    std::vector<int> chosen(cases.size() + 1, 0);
    std::vector<MenuItem> items;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        MenuItem m = item("Item", [&chosen, i] { ++chosen[i]; });
        m.keyEquivalent = cases[i].key;
        m.keyInMenuOnly = cases[i].inMenuOnly;
        items.push_back(m);
    }
    // A key in a submenu works from the top of the menu too.
    MenuItem inner = item("Work", [&chosen] { ++chosen.back(); });
    inner.keyEquivalent = "Ctrl+Alt+Super+2";
    MenuItem layouts = item("Layouts");
    layouts.submenu = {inner};
    items.push_back(layouts);

    QMenu exported;
    fillMenu(exported, items, MenuHost::exported);
    QMenu ours;
    fillMenu(ours, items, MenuHost::ours);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto index = static_cast<qsizetype>(i);
        const Case& c = cases[i];
        EXPECT_EQ(ours.actions().at(index)->text(), QString::fromStdString("Item\t" + c.key));
        EXPECT_EQ(exported.actions().at(index)->text(),
                  QString::fromStdString(c.inMenuOnly ? "Item" : "Item\t" + c.key));
        for (QMenu* menu : {&ours, &exported}) EXPECT_TRUE(menu->actions().at(index)->shortcut().isEmpty()) << c.key;

        ours.popup(QPoint(0, 0));
        QTest::keyClick(&ours, c.press.key(), c.press.keyboardModifiers());
        EXPECT_EQ(chosen[i], 1) << c.key;
        EXPECT_FALSE(ours.isVisible()) << c.key << ": closed as after a click";
    }
    ours.popup(QPoint(0, 0));
    QTest::keyClick(&ours, Qt::Key_2, Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    EXPECT_EQ(chosen.back(), 1);
    // Keys the menu does not show do nothing.
    ours.popup(QPoint(0, 0));
    QTest::keyClick(&ours, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(std::count(chosen.begin(), chosen.end(), 1), static_cast<long>(chosen.size()));
    ours.close();
}

TEST_F(QtStatusItemTest, WithoutABuilderTheMenuIsEmpty) {
    open();
    EXPECT_TRUE(actions().isEmpty());
}

TEST_F(QtStatusItemTest, SymbolSetsTheIconAndItsDescription) {
    EXPECT_FALSE(status.trayIcon().icon().isNull()) << "an icon from the start, for a tray that appears later";
    status.setSymbol("rectangle.split.2x1", "Halvorin");
    EXPECT_EQ(status.symbolName(), "rectangle.split.2x1");
    EXPECT_EQ(status.trayIcon().toolTip(), "Halvorin");
    EXPECT_FALSE(status.trayIcon().icon().pixmap(22).isNull());
    EXPECT_EQ(status.trayIcon().contextMenu(), &status.menu());
    // The off-screen platform has no tray.
    EXPECT_FALSE(status.hasButton());
}

// The glyph's colour before anything of the panel is seen: the tray's own
// when it publishes one, else the desktop's text colour; and the installed
// icon's name for trays that draw items themselves.
TEST(QtStatusItemGlyph, FollowsTheTraysColourAndCarriesTheInstalledIconsName) {
    test::qtApp<QApplication>();
    const QColor trayText(0xee, 0xee, 0xec);
    QtStatusItem withTrayColour(TrayReading{[&] { return std::optional<QColor>(trayText); }, {}});
    EXPECT_EQ(withTrayColour.glyphColor(), trayText);
    QtStatusItem plain;
    EXPECT_EQ(plain.glyphColor(), QApplication::palette().color(QPalette::WindowText));
    for (QtStatusItem* item : {&withTrayColour, &plain}) {
        item->setSymbol("rectangle.split.2x1", "Halvorin");
        EXPECT_EQ(item->trayIcon().icon().name(), "org.halvorin.Halvorin-symbolic");
    }
    // The pixmaps a tray copies out are drawn in the chosen colour.
    const QImage drawn = withTrayColour.trayIcon().icon().pixmap(22).toImage();
    bool inTrayColour = false;
    for (int y = 0; y < drawn.height() && !inTrayColour; ++y)
        for (int x = 0; x < drawn.width() && !inTrayColour; ++x)
            inTrayColour = drawn.pixelColor(x, y).alpha() == 255 && drawn.pixelColor(x, y).rgb() == trayText.rgb();
    EXPECT_TRUE(inTrayColour);
}

} // namespace
} // namespace halvorin::qt
