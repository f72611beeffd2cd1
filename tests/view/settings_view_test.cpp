// The settings window's widgets off screen: its frame and tabs, the General
// tab's switches and gap picker acting through the model, and a render of
// each tab kept in renders/ for a look.
#include "engine/HotKeyCenter.h"
#include "engine/Prefs.h"
#include "engine/SharedInstance.h"
#include "picker/WindowCapture.h"
#include "platform/Version.h"
#include "settings/AboutTab.h"
#include "settings/PanelWindows.h"
#include "support/QtTestApp.h"
#include "support/SimDesktopFixture.h"
#include "views/RulesTabWidget.h"
#include "views/SettingsWindowWidget.h"
#include "views/ShortcutField.h"
#include "views/ShortcutsTabWidget.h"
#include "views/WelcomeWindowWidget.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

// Qt's font database keeps a fontconfig pattern for the life of the
// process; the window's labels are the first text this binary lays out.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace halvorin {
namespace {

// Runs the real Qt settings and welcome windows against a simulated desktop and checks what a
// click or key press changes. A test stages permissions, applications or defaults first, then
// opens a window through PanelWindows, finds its widgets by type and text, and drives them.
// Results are read back from the widgets, from the desktop's defaults and from the count of
// preference callbacks. Because no event loop runs by itself, pending layouts and deletions are
// sent by hand wherever a check depends on them.
class SettingsViewTest : public test::SimDesktopFixture {
protected:
    // The QApplication comes first because Qt cannot construct a widget without one.
    void SetUp() override {
        test::qtApp<QApplication>();
        SimDesktopFixture::SetUp();
        Prefs::registerDefaults();
        // The windows PanelWindows hands out must be the Qt ones, as window() and the welcome
        // tests cast them to the Qt classes.
        SettingsWindows::install(std::make_shared<views::QtSettingsWindows>());
        // The callback holds a pointer to this test object, so it must not be called once the test
        // is gone.
        PanelWindows::shared().onPrefsChanged = [this] { ++calls; };
    }
    void TearDown() override {
        // The shared instances are reset while the window factory and the simulated desktop are
        // still in place; only then are those taken down.
        resetSharedInstances();
        SettingsWindows::install(nullptr);
        // GrantShowsWhatIsMissingInTheWindow ends with window capture switched off, so it is
        // switched on again here.
        desktop.windowCapture().setAvailable(true);
        SimDesktopFixture::TearDown();
    }
    // Every call shows the window as well as returning it, so tests also use it to reopen a closed
    // or hidden one. The reference cast throws if the window is of another class, instead of
    // yielding null.
    views::SettingsWindowWidget& window() {
        PanelWindows::shared().showSettings();
        return *dynamic_cast<views::QtSettingsWindow&>(*PanelWindows::shared().settingsWindow()).widget();
    }
    // Searches all descendants for an exact match of the text and returns the first, hidden ones
    // included, or null. A widget marked for later deletion is still found until its deletion
    // event has been delivered.
    template <class W>
    W* named(QWidget& root, const QString& text) {
        for (W* w : root.findChildren<W*>())
            if (w->text() == text) return w;
        return nullptr;
    }
    // Paints the widget into an image without needing a screen, writes it under the render folder
    // and returns it for pixel checks.
    static QImage save(QWidget& widget, const QString& name) {
        // Laid out as shown: a widget shown or hidden since asks for it later.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // Two pixels per point in each direction: a window of 640 by 560 gives an image of 1280 by
        // 1120. With the ratio set to 2, painting still uses the widget's own coordinates, but
        // pixel access on the result must double them.
        QImage image(widget.size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        // The render flags leave out the window background and a new QImage holds undefined
        // pixels, so the colour is laid down first. RendersEachTab counts the pixels that differ
        // from it.
        image.fill(widget.palette().color(QPalette::Window));
        widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        // Saving does not create folders; mkpath makes the missing ones and accepts one that
        // already exists.
        QDir().mkpath(HALVORIN_RENDER_DIR);
        image.save(QString(HALVORIN_RENDER_DIR) + "/" + name);
        return image;
    }

    // Starts at zero in each test, since GoogleTest builds a new fixture object for every one.
    int calls = 0;
};

TEST_F(SettingsViewTest, AFixedWindowWithTheFourTabs) {
    auto& w = window();
    EXPECT_EQ(w.windowTitle(), "Halvorin Settings");
    EXPECT_EQ(w.size(), QSize(640, 560));
    EXPECT_EQ(w.minimumSize(), w.maximumSize()) << "not resizable";
    // With this attribute closing would destroy the widget, and the reference used after close()
    // below would dangle.
    EXPECT_FALSE(w.testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
    QStringList groups;
    // The titles come in the order of the child tree, so the comparison also fixes the order of
    // the groups.
    for (auto* group : w.findChildren<QGroupBox*>()) groups << group->title();
    EXPECT_EQ(groups, (QStringList{"Permissions", "Snapping", "Working side by side", "Motion && mouse", "System"}))
        << "\"&\" shown as it stands, not as a mnemonic";
    QStringList labels;
    for (int i = 0; i < w.tabs()->count(); ++i) {
        labels << w.tabs()->tabText(i);
        EXPECT_FALSE(w.tabs()->tabIcon(i).isNull());
    }
    EXPECT_EQ(labels, (QStringList{"General", "Shortcuts", "App Rules", "About"}));

    w.close();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(&window(), &w) << "closing hides; the same window comes back";
    EXPECT_TRUE(w.isVisible());
}

TEST_F(SettingsViewTest, SwitchesWriteTheirKeyAndCallOnceTheGapWritesWithoutACall) {
    auto& w = window();
    QCheckBox* groups = named<QCheckBox>(w, "Snap groups");
    // An ASSERT leaves the test at once, which keeps the lines below from using a null pointer; an
    // EXPECT would carry on.
    ASSERT_NE(groups, nullptr);
    EXPECT_TRUE(groups->isChecked());
    EXPECT_EQ(groups->accessibleDescription(),
              "Windows tiled together come forward, minimise and move displays together.");
    // click() goes through the same signals as a user's click, so it toggles the box from checked
    // to unchecked and runs the handlers.
    groups->click();
    EXPECT_FALSE(desktop.defaults().boolForKey("snapGroups"));
    EXPECT_EQ(calls, 1);

    QCheckBox* afterKeyboard = named<QCheckBox>(w, "Window picker after a keyboard snap");
    ASSERT_NE(afterKeyboard, nullptr);
    EXPECT_FALSE(afterKeyboard->isChecked()) << "its registered default";
    // The search starts at the window, so boxes on every tab count, not just those on the one in
    // front.
    EXPECT_EQ(w.findChildren<QCheckBox*>().size(), 13) << "twelve switches and the login item";

    QComboBox* gap = nullptr;
    // A combo box has no caption of its own to search by, so it is told apart by its accessible
    // name.
    for (auto* box : w.findChildren<QComboBox*>())
        if (box->accessibleName() == "Gap between windows") gap = box;
    ASSERT_NE(gap, nullptr);
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so the signal is sent
    // directly. The entry at index 2 stands for a gap of 8, which is what must be stored.
    emit gap->activated(2);
    EXPECT_EQ(desktop.defaults().doubleForKey("gap"), 8);
    named<QCheckBox>(w, "Launch at login")->click();
    EXPECT_TRUE(desktop.loginItem().enabled());
    EXPECT_EQ(calls, 1) << "neither the gap nor the login item calls";

    // Changed behind the widget's back. The check below uses the same pointer as before, so
    // showing the window has to refresh the existing box.
    desktop.defaults().set("snapGroups", true);
    w.hide();
    window();
    EXPECT_TRUE(groups->isChecked()) << "shown again: read from the settings";
}

TEST_F(SettingsViewTest, GrantShowsWhatIsMissingInTheWindow) {
    desktop.accessibility().setTrusted(false);
    desktop.windowCapture().setAvailable(false);
    auto& w = window();
    std::vector<QPushButton*> grants;
    for (auto* b : w.findChildren<QPushButton*>())
        if (b->text() == "Check Again" && !b->isHidden()) grants.push_back(b);
    // With both capabilities switched off two buttons must be on show; the count also guards the
    // index below.
    ASSERT_EQ(grants.size(), 2u);
    grants[0]->click();
    bool explained = false;
    // The explanation has to appear in a label of this window; a match in a hidden label does not
    // count.
    for (auto* label : w.findChildren<QLabel*>())
        explained = explained || (label->text().contains("EWMH") && !label->isHidden());
    EXPECT_TRUE(explained);
    save(w, "settings-general-missing.png");
}

// Whatever takes the focus from a recording field, another field or the
// window going away, ends the recording with nothing stored.
TEST_F(SettingsViewTest, AFieldThatLosesTheFocusStopsRecording) {
    auto& w = window();
    w.tabs()->setCurrentIndex(1);
    // Focus events reach widgets only in the active window, and off screen no window manager
    // activates it.
    QApplication::setActiveWindow(&w);
    views::ShortcutsTabWidget* tab = nullptr;
    // Our widgets have no meta-objects of their own: found by their type.
    for (QWidget* child : w.findChildren<QWidget*>())
        if (!tab) tab = dynamic_cast<views::ShortcutsTabWidget*>(child);
    ASSERT_NE(tab, nullptr);
    // The fields below are picked by position, so the count is pinned first; index 20 is the last
    // of 21.
    ASSERT_EQ(tab->fields().size(), 21u);
    views::ShortcutField* center = tab->fields()[15];
    views::ShortcutField* undo = tab->fields()[20];
    EXPECT_EQ(center->accessibleName(), "Center");
    // The description doubles as the field's state: the keys while idle, the prompt while
    // recording.
    EXPECT_EQ(center->accessibleDescription(), "Ctrl+Alt+C");

    center->click();
    ASSERT_TRUE(center->recorder().recording());
    EXPECT_EQ(center->accessibleDescription(), "Type shortcut…");
    // This one click must do two things: end the first field's recording through the loss of focus
    // and start the second's.
    undo->click();
    EXPECT_FALSE(center->recorder().recording()) << "another field took the focus";
    EXPECT_TRUE(undo->recorder().recording());
    w.close();
    EXPECT_FALSE(undo->recorder().recording()) << "the window closed";
    EXPECT_FALSE(desktop.defaults().object("customShortcuts")) << "nothing stored";
}

// A row whose keys failed says so under its title, whole and clear of it,
// whatever the length of the reason: a caption squeezed to the title's
// width wrapped into lines the row had no room for, over the title.
TEST_F(SettingsViewTest, AShortcutRowsReasonSitsWholeUnderItsTitle) {
    constexpr std::uint32_t kCtrlAltMask = 0x1800;      // as the desktop's hot keys name Ctrl+Alt
    // The keys must be taken before the registrations below, or the first would succeed and show
    // no reason.
    desktop.hotKeys().holdElsewhere(123, kCtrlAltMask); // Left Half's keys
    auto& center = HotKeyCenter::shared();
    // The three registrations give one success and two kinds of failure. Key 123 is held by
    // another program, 124 goes to Right Half, and the picker then asks for 124 again. Their order
    // matters: with the last two swapped, Right Half would be the one refused.
    center.registerHotKey(
        Shortcut{123, modifier::kControl | modifier::kOption, "\uF702"}, "Left Half", [] {}, "leftHalf");
    center.registerHotKey(
        Shortcut{124, modifier::kControl | modifier::kOption, "\uF703"}, "Right Half", [] {}, "rightHalf");
    center.registerHotKey(
        Shortcut{124, modifier::kControl | modifier::kOption, "\uF703"}, "Pick Window for Other Half", [] {}, "picker");
    auto& w = window();
    w.tabs()->setCurrentIndex(1);
    w.show();
    // Changing tabs only queues the new layout; the geometry measured below is valid once these
    // requests are handled.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    save(w, "settings-shortcuts-refused.png");
    const QStringList reasons{"In use by another program", "Already Halvorin's shortcut for Right Half"};
    const QStringList titles{"Left Half", "Pick Window for Other Half"};
    for (int i = 0; i < reasons.size(); ++i) {
        SCOPED_TRACE(reasons[i].toStdString());
        auto* reason = named<QLabel>(*w.tabs()->currentWidget(), reasons[i]);
        auto* title = named<QLabel>(*w.tabs()->currentWidget(), titles[i]);
        ASSERT_TRUE(reason);
        ASSERT_TRUE(title);
        ASSERT_TRUE(reason->isVisibleTo(&w));
        // A widget's position is relative to its own parent, so both labels are mapped to the
        // window before they are compared.
        const QRect reasonBox(reason->mapTo(&w, QPoint()), reason->size());
        const QRect titleBox(title->mapTo(&w, QPoint()), title->size());
        // QRect::bottom() is top plus height minus one: a title at 100 that is 20 high ends at
        // 119, and a reason directly below starts at 120.
        EXPECT_GE(reasonBox.top(), titleBox.bottom()) << "under the title, not over it";
        EXPECT_GE(reason->width(), reason->fontMetrics().horizontalAdvance(reasons[i])) << "on one line";
        // heightForWidth gives the height the text needs at the width the label received, so a
        // second line squeezed into room for one fails here.
        EXPECT_GE(reason->height(), reason->heightForWidth(reason->width())) << "tall enough for its lines";
    }
    w.close();
}

// A rule added with the two pickers and "Add" shows as a row with its icon,
// and its delete button takes it away again.
TEST_F(SettingsViewTest, TheAppRulesTabAddsARuleFromThePickersAndDeletesIt) {
    desktop.addApplication(200, "debian-xterm", "XTerm");
    // Staged under this process's own id, so that the picker has an entry to leave out.
    desktop.addApplication(desktop.workspace().ownPid(), "halvorin", "Halvorin");
    // The same id as the running XTerm above: the picker must list the application once although
    // it is both running and installed.
    desktop.installedApplications().staged.push_back(
        {"debian-xterm", "XTerm", "utilities-terminal", "/usr/share/applications/debian-xterm.desktop"});
    auto& w = window();
    w.tabs()->setCurrentIndex(2);
    views::RulesTabWidget* tab = nullptr;
    for (QWidget* child : w.findChildren<QWidget*>())
        if (!tab) tab = dynamic_cast<views::RulesTabWidget*>(child);
    ASSERT_NE(tab, nullptr);
    EXPECT_NE(named<QLabel>(*tab, "No rules yet"), nullptr);

    QStringList apps;
    for (int i = 0; i < tab->appPicker()->count(); ++i) apps << tab->appPicker()->itemText(i);
    EXPECT_EQ(apps, (QStringList{"Choose an app…", "XTerm"})) << "never this program";
    EXPECT_EQ(tab->actionPicker()->count(), 16);
    EXPECT_EQ(tab->actionPicker()->currentText(), "Right Half");
    EXPECT_FALSE(tab->addButton()->isEnabled());

    // Index 0 is the prompt and counts as no choice, so Add becomes enabled only when a real entry
    // such as index 1 is selected.
    tab->appPicker()->setCurrentIndex(1);
    tab->actionPicker()->setCurrentIndex(tab->actionPicker()->findText("Top Left"));
    ASSERT_TRUE(tab->addButton()->isEnabled());
    tab->addButton()->click();
    // The stored rule maps the application's id to the action's key, not the titles shown in the
    // pickers.
    EXPECT_EQ(desktop.defaults().object("appRules"), (platform::DefaultsValue{{"debian-xterm", "topLeft"}}));
    EXPECT_EQ(tab->appPicker()->currentText(), "Choose an app…");
    EXPECT_FALSE(tab->addButton()->isEnabled());
    EXPECT_EQ(tab->actionPicker()->currentText(), "Top Left") << "the action stays";
    // Widgets given to deleteLater stay in the tree until this event is delivered, and named()
    // would still find the old label.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(named<QLabel>(*tab, "No rules yet"), nullptr);
    EXPECT_NE(named<QLabel>(*tab, "XTerm"), nullptr);
    save(w, "settings-app-rules-one.png");

    QToolButton* remove = nullptr;
    // The delete buttons share one name; the description says which application's row a button
    // belongs to.
    for (auto* b : tab->findChildren<QToolButton*>())
        if (b->accessibleName() == "Delete" && b->accessibleDescription() == "XTerm") remove = b;
    ASSERT_NE(remove, nullptr);
    remove->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(desktop.defaults().object("appRules"), platform::DefaultsValue::object());
    EXPECT_NE(named<QLabel>(*tab, "No rules yet"), nullptr);
}

TEST_F(SettingsViewTest, TheAboutTabShowsNameVersionAndBuildAndOpensTheTourWithoutAnUpdateCheck) {
    auto& w = window();
    w.tabs()->setCurrentIndex(3);
    // Searching the current page alone keeps an equal text on another tab from satisfying the
    // checks.
    QWidget& about = *w.tabs()->currentWidget();
    EXPECT_NE(named<QLabel>(about, "Halvorin"), nullptr);
    // An empty build number is shown as a question mark, so version 1.2 without one reads "Version
    // 1.2 (?)".
    const QString version = QString("Version ") + info::kVersion + " (" +
                            (std::string(info::kBuildNumber).empty() ? "?" : info::kBuildNumber) + ")";
    EXPECT_NE(named<QLabel>(about, version), nullptr) << version.toStdString();
    EXPECT_EQ(named<QPushButton>(about, "Check for Updates…"), nullptr) << "no update controller, no button";
    QPushButton* tour = named<QPushButton>(about, "Show Welcome Tour");
    ASSERT_NE(tour, nullptr);
    // Set before the click, so that the test covers opening the tour for someone who has already
    // finished it.
    desktop.defaults().set("welcomed", true);
    tour->click();
    ASSERT_NE(PanelWindows::shared().welcomeWindow(), nullptr);
    EXPECT_TRUE(PanelWindows::shared().welcomeWindow()->isShown()) << "shown also after the tour was finished";
    EXPECT_TRUE(desktop.defaults().boolForKey("welcomed")) << "neither set nor reset";
}

// The welcome window: its frame, the three steps with their buttons (Return
// as the primary one), the cards following the permissions, and a render of
// each step kept in renders/.
TEST_F(SettingsViewTest, TheWelcomeWindowWalksItsThreeStepsAndClosesMarkingTheTourDone) {
    // Permissions, tiling and desktop name are staged before the window opens, so the tour starts
    // with everything still to be set up.
    desktop.accessibility().setTrusted(false);
    desktop.windowCapture().setAvailable(false);
    desktop.systemTiling().stage(true, true, "Xfwm4");
    desktop.workspace().setDesktopName("XFCE");
    PanelWindows::shared().showWelcome();
    auto& w = *dynamic_cast<views::QtWelcomeWindow&>(*PanelWindows::shared().welcomeWindow()).widget();
    WelcomeTour& tour = *PanelWindows::shared().welcomeTour();
    EXPECT_EQ(w.windowTitle(), "Welcome to Halvorin");
    EXPECT_EQ(w.size(), QSize(560, 520));
    EXPECT_EQ(w.minimumSize(), w.maximumSize()) << "not resizable";
    EXPECT_FALSE(w.windowFlags() & (Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(tour.polling()) << "on screen: the cards are kept current";

    EXPECT_EQ(w.steps()->currentIndex(), 0);
    EXPECT_TRUE(w.backButton()->isHidden());
    EXPECT_EQ(w.primaryButton()->text(), "Continue");
    EXPECT_NE(named<QLabel>(*w.steps()->currentWidget(), "Welcome to Halvorin"), nullptr);
    save(w, "welcome-intro.png");

    QApplication::setActiveWindow(&w);
    // The key goes to the window, not to the button, so the window itself has to pass Return on to
    // its primary action.
    QTest::keyClick(&w, Qt::Key_Return);
    EXPECT_EQ(w.steps()->currentIndex(), 1) << "Return is the primary button";
    EXPECT_FALSE(w.backButton()->isHidden());
    EXPECT_FALSE(w.primaryButton()->isEnabled()) << "not before the program may move windows";
    QWidget& permissions = *w.steps()->currentWidget();
    EXPECT_NE(named<QLabel>(permissions, "Set up"), nullptr);
    EXPECT_NE(named<QLabel>(permissions, "XFCE window tiling (recommended off)"), nullptr);
    EXPECT_TRUE(desktop.defaults().boolForKey("macTilingAsked")) << "the tiling card was seen";
    QTest::keyClick(&w, Qt::Key_Return);
    EXPECT_EQ(w.steps()->currentIndex(), 1) << "disabled: Return does nothing";
    while (w.transitioning()) QTest::qWait(20);
    // The wait above lets the step change finish; a picture taken earlier could show it half way.
    // That wait runs in real time, unlike advance(), which moves the simulated clock.
    save(w, "welcome-permissions-missing.png");

    desktop.accessibility().setTrusted(true);
    desktop.windowCapture().setAvailable(true);
    // Granting alone does not update the window: the tour notices on its next poll, which runs
    // only when the simulated clock moves.
    advance(1);
    EXPECT_TRUE(w.primaryButton()->isEnabled()) << "the poll found the permission";
    QStringList granted;
    // A status label carries its card's name as its description, so the list shows which cards
    // report success and in what order.
    for (auto* label : permissions.findChildren<QLabel*>())
        if ((label->text() == "Found" || label->text() == "Available") && !label->isHidden())
            granted << label->accessibleDescription();
    EXPECT_EQ(granted, (QStringList{"Window manager (required)", "Window pictures (optional)"}));
    QPushButton* turnOff = named<QPushButton>(permissions, "Turn Off");
    ASSERT_NE(turnOff, nullptr);
    turnOff->click();
    EXPECT_TRUE(turnOff->isHidden());
    save(w, "welcome-permissions.png");

    w.primaryButton()->click();
    EXPECT_EQ(w.steps()->currentIndex(), 2);
    EXPECT_EQ(w.primaryButton()->text(), "Start Using Halvorin");
    EXPECT_NE(named<QLabel>(*w.steps()->currentWidget(), "Double-tap Ctrl"), nullptr);
    while (w.transitioning()) QTest::qWait(20);
    save(w, "welcome-tips.png");
    // Checked just before the last click, to prove that finishing the tour sets the flag and not
    // merely reaching its last step.
    EXPECT_FALSE(desktop.defaults().boolForKey("welcomed"));
    w.primaryButton()->click();
    EXPECT_TRUE(desktop.defaults().boolForKey("welcomed"));
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(tour.polling());
}

// Text twice as large as the windows were made for (a desktop at twice the
// font resolution, such as Xft.dpi 192 without Qt's own scaling): the
// windows widen to show their titles whole instead of cutting them off.
TEST_F(SettingsViewTest, LargerTextWidensTheWindowsInsteadOfCuttingItOff) {
    // The application font is global and would carry over into later tests, so it is kept here and
    // put back at the end.
    const QFont before = QApplication::font();
    QFont large = before;
    // A QFont is sized in pixels or in points, and pixelSize() is -1 in the second case. Doubling
    // the unit in use turns 12 pixels into 24, or 9 points into 18.
    if (before.pixelSize() > 0) large.setPixelSize(before.pixelSize() * 2);
    else large.setPointSizeF(before.pointSizeF() * 2);
    // Set before either window is opened, so that both work out their size with the large text.
    QApplication::setFont(large);
    PanelWindows::shared().showWelcome();
    auto& welcome = *dynamic_cast<views::QtWelcomeWindow&>(*PanelWindows::shared().welcomeWindow()).widget();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QLabel* title = named<QLabel>(*welcome.steps()->currentWidget(), "Welcome to Halvorin");
    ASSERT_NE(title, nullptr);
    EXPECT_GE(title->width(), title->sizeHint().width()) << "the title is cut off";
    // 560 is the width at normal text size and acts as a lower bound here; how far the window
    // grows depends on the font.
    EXPECT_GE(welcome.width(), 560);
    EXPECT_EQ(welcome.minimumSize(), welcome.maximumSize()) << "still not resizable";
    save(welcome, "welcome-large-text.png");
    auto& settings = window();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    for (QLabel* label : settings.findChildren<QLabel*>()) {
        // Labels on the tabs behind are not visible and are passed over. Wrapping labels are too,
        // since they may rightly be narrower than their text.
        if (label->isVisible() && !label->wordWrap() && !label->text().isEmpty()) {
            EXPECT_GE(label->width(), label->minimumSizeHint().width()) << label->text().toStdString();
        }
    }
    save(settings, "settings-large-text.png");
    QApplication::setFont(before);
}

// Each tab rendered as shown, kept in renders/: the page shows what the
// staged desktop holds, and its picture is painted, not the bare window.
TEST_F(SettingsViewTest, RendersEachTab) {
    desktop.systemTiling().stage(true, true, "Xfwm4");
    desktop.workspace().setDesktopName("XFCE");
    desktop.installedApplications().staged.push_back(
        {"debian-xterm", "XTerm", "utilities-terminal", "/usr/share/applications/debian-xterm.desktop"});
    // One rule names an installed application and shows its title; the other matches nothing
    // staged and must still appear, under its bare id.
    AppRules::shared().setRules(
        {{"debian-xterm", WindowAction::rightHalf}, {"org.example.Gone", WindowAction::topLeft}});
    desktop.addApplication(200, "org.gnome.Nautilus", "Files");
    auto& w = window();
    struct Tab {
        const char* render;
        QStringList shows;
    };
    // The entries follow the order of the tabs, since the loop uses one index for both.
    const Tab tabs[] = {
        {"settings-general.png", {"Snap groups", "XFCE window tiling is off", "Turn Off"}},
        {"settings-shortcuts.png", {"Left Half", "Restore"}},
        {"settings-app-rules.png", {"XTerm", "org.example.Gone"}},
        {"settings-about.png", {"Halvorin", "Show Welcome Tour"}},
    };
    // Must stop the test on a mismatch: with more tabs than entries the loop would read past the
    // end of the array.
    ASSERT_EQ(w.tabs()->count(), int(std::size(tabs)));
    // A null image at first, so the first tab's comparison passes without a special case.
    QImage previous;
    for (int i = 0; i < w.tabs()->count(); ++i) {
        SCOPED_TRACE(tabs[i].render);
        w.tabs()->setCurrentIndex(i);
        QStringList texts;
        for (auto* label : w.tabs()->currentWidget()->findChildren<QLabel*>())
            if (label->isVisibleTo(&w)) texts << label->text();
        // Check boxes and push buttons both derive from QAbstractButton, so this one search picks
        // up "Snap groups" as well as "Turn Off".
        for (auto* button : w.tabs()->currentWidget()->findChildren<QAbstractButton*>())
            if (button->isVisibleTo(&w)) texts << button->text();
        for (const QString& text : tabs[i].shows)
            EXPECT_TRUE(texts.contains(text))
                << text.toStdString() << " not among: " << texts.join(" | ").toStdString();

        const QImage image = save(w, tabs[i].render);
        // copy() works in pixels while the page's position and size are in points, hence the
        // doubling: a page at (10, 40) is cut out from (20, 80).
        const QImage page = image.copy(
            QRect(w.tabs()->currentWidget()->mapTo(&w, QPoint()) * 2, w.tabs()->currentWidget()->size() * 2));
        const QRgb background = w.palette().color(QPalette::Window).rgba();
        int painted = 0;
        // Looks at every fourth pixel both ways, one in sixteen, to stay quick: 1200 by 800 pixels
        // give 300 by 200, or 60000 samples, of which more than 100 must differ from the
        // background.
        for (int y = 0; y < page.height(); y += 4)
            for (int x = 0; x < page.width(); x += 4)
                if (page.pixel(x, y) != background) ++painted;
        EXPECT_GT(painted, 100) << "the page is painted, not left blank";
        EXPECT_NE(image, previous) << "each tab paints its own page";
        previous = image;
    }
}

} // namespace
} // namespace halvorin
