// Every text the settings window, the welcome tour and the tray menu show
// names keys as Linux desktops do (Ctrl, Alt, Shift, Super), never with the
// symbols of another system's keyboards.
#include "app/AppDelegate.h"
#include "app/LayoutStore.h"
#include "engine/SharedInstance.h"
#include "engine/ShortcutStore.h"
#include "platform/qt/QtStatusItem.h"
#include "settings/PanelWindows.h"
#include "support/EngineFixture.h"
#include "support/QtTestApp.h"
#include "views/SettingsWindowWidget.h"
#include "views/WelcomeWindowWidget.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QTabBar>

#include <gtest/gtest.h>

namespace halvorin {
namespace {

// The symbols that stand for modifier keys on another system's keyboards.
bool hasKeySymbol(const QString& text) {
    return text.contains(QChar(0x2303)) || text.contains(QChar(0x2325)) || text.contains(QChar(0x21E7)) ||
           text.contains(QChar(0x2318));
}

// What a user reads or hears of a widget and every widget within it.
QStringList textsOf(QWidget& root) {
    QStringList texts{root.windowTitle()};
    QList<QWidget*> widgets = root.findChildren<QWidget*>();
    widgets.prepend(&root);
    for (QWidget* w : widgets) {
        texts << w->toolTip() << w->accessibleName() << w->accessibleDescription();
        if (auto* label = qobject_cast<QLabel*>(w)) texts << label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(w)) texts << button->text();
        if (auto* group = qobject_cast<QGroupBox*>(w)) texts << group->title();
        if (auto* combo = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
        if (auto* tabs = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < tabs->count(); ++i) texts << tabs->tabText(i) << tabs->tabToolTip(i);
    }
    return texts;
}

void addMenuTexts(const QMenu& menu, QStringList& texts) {
    for (QAction* action : menu.actions()) {
        texts << action->text() << action->toolTip() << action->shortcut().toString(QKeySequence::NativeText);
        if (action->menu()) addMenuTexts(*action->menu(), texts);
    }
}

class UserTextsTest : public test::EngineFixture {
protected:
    void SetUp() override {
        test::qtApp<QApplication>();
        EngineFixture::SetUp();
        addStandardScreen();
        SettingsWindows::install(std::make_shared<views::QtSettingsWindows>());
    }
    void TearDown() override {
        resetSharedInstances();
        SettingsWindows::install(nullptr);
        EngineFixture::TearDown();
    }
};

TEST_F(UserTextsTest, NoTextNamesAKeyByAnotherSystemsSymbol) {
    namespace m = modifier;
    // Every modifier in one field, so that each of their names shows.
    ShortcutStore::set(Shortcut{8, m::kControl | m::kOption | m::kShift | m::kCommand, "c"}, "center");
    desktop.accessibility().setTrusted(false);
    desktop.systemTiling().stage(true, true, "Xfwm4");
    set("animate", false);
    auto delegate = std::make_shared<AppDelegate>();
    delegate->applicationDidFinishLaunching();
    advance(0.5);
    LayoutStore::shared().saveCurrent("Work");

    QStringList texts;
    PanelWindows::shared().showSettings();
    texts << textsOf(*dynamic_cast<views::QtSettingsWindow&>(*PanelWindows::shared().settingsWindow()).widget());
    PanelWindows::shared().showWelcome();
    texts << textsOf(*dynamic_cast<views::QtWelcomeWindow&>(*PanelWindows::shared().welcomeWindow()).widget());
    const std::vector<platform::MenuItem> items = desktop.statusItems().front()->open();
    for (auto host : {qt::MenuHost::ours, qt::MenuHost::exported}) {
        QMenu menu;
        qt::fillMenu(menu, items, host);
        addMenuTexts(menu, texts);
    }
    delegate->saveLayout();
    for (const auto& alert : desktop.alerts().shown())
        texts << QString::fromStdString(alert.message) << QString::fromStdString(alert.informativeText);

    // The texts that name keys are among those read.
    for (const char* expected : {"Ctrl+Alt+Shift+Super+C", "Double-tap Ctrl", "Left Half\tCtrl+Alt+Left",
                                 "Same, after Ctrl+Alt+Left / Ctrl+Alt+Right."})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << expected;
    for (const QString& text : texts) {
        EXPECT_FALSE(hasKeySymbol(text)) << text.toStdString();
        EXPECT_FALSE(text.contains("Meta")) << text.toStdString() << ": Qt's name for Super";
    }
}

} // namespace
} // namespace halvorin
