// The App Rules tab: rows named and ordered by the installed applications'
// names, the applications offered for a new rule, and adds and removes that
// keep the rules changed elsewhere.
#include "engine/SharedInstance.h"
#include "settings/RulesTab.h"
#include "support/SimDesktopFixture.h"

#include <nlohmann/json.hpp>

namespace halvorin {
namespace {

using platform::ActivationPolicy;
using Json = nlohmann::json;

// Checks the App Rules tab against rules kept in the defaults store under `AppRules::key`. The tab
// holds its own list of rows, which can fall behind when rules change elsewhere. Adding and
// removing therefore start from the stored rules, write the whole set back and refresh the rows.
// Installed applications supply names and icons for existing rules, while running ones supply the
// choices for a new rule.
class RulesTabTest : public test::SimDesktopFixture {
protected:
    // The shared instances, AppRules among them, go before the base fixture is torn down, so no
    // rules object carries over into the next test.
    void TearDown() override {
        resetSharedInstances();
        SimDesktopFixture::TearDown();
    }
    // Stages one installed application, with its desktop file path built from the identifier.
    // Without an icon argument the application is still found, but its icon is empty.
    void install(const std::string& id, const std::string& name, const std::string& icon = {}) {
        desktop.installedApplications().staged.push_back(
            {id, name, icon, "/usr/share/applications/" + id + ".desktop"});
    }
    // A key that was never written gives a null value, which differs from the empty object stored
    // when the last rule is removed.
    Json stored() { return desktop.defaults().object(AppRules::key).value_or(Json()); }
    // Brackets appear only for an application that was found, so "[]" means installed without an
    // icon, and no brackets means not installed.
    static std::vector<std::string> shown(const RulesTab& tab) {
        std::vector<std::string> out;
        for (const auto& row : tab.rows())
            out.push_back(row.displayName + " → " + std::string(title(row.action)) +
                          (row.located ? " [" + row.icon + "]" : std::string()));
        return out;
    }
};

TEST_F(RulesTabTest, RowsShowTheInstalledNameAndIconInNameOrderAndTheIdentifierOfAnUninstalledOne) {
    install("org.gnome.Nautilus", "Files", "org.gnome.Nautilus");
    install("debian-xterm", "XTerm", "mini.xterm");
    // Names that hold ".app" keep it: desktop entries carry no suffix.
    install("org.example.paste", "Paste.app Helper", "/opt/paste/icon.png");
    // A name in small letters, to tell byte order from alphabetical order: "apps" has to come
    // after "XTerm", because capitals have the lower character codes.
    install("org.example.lower", "apps", "");
    // Stored before the tab is made, since the rows are expected without any refresh call.
    desktop.defaults().set(AppRules::key, Json{{"debian-xterm", "rightHalf"},
                                               {"org.gnome.Nautilus", "leftHalf"},
                                               {"org.example.paste", "center"},
                                               {"org.example.lower", "maximize"},
                                               {"org.example.Gone", "topLeft"}});
    RulesTab tab;
    EXPECT_EQ(shown(tab), (std::vector<std::string>{"Files → Left Half [org.gnome.Nautilus]",
                                                    "Paste.app Helper → Center [/opt/paste/icon.png]",
                                                    "XTerm → Right Half [mini.xterm]", "apps → Maximize []",
                                                    // Not installed: its identifier and no icon, and it can still go.
                                                    "org.example.Gone → Top Left"}))
        << "case-sensitive order: capitals before small letters";

    // Removal goes by identifier, so it works for a rule whose application is no longer installed.
    tab.remove("org.example.Gone");
    EXPECT_EQ(shown(tab).size(), 4u);
    EXPECT_FALSE(stored().contains("org.example.Gone"));
}

TEST_F(RulesTabTest, AddingAndRemovingStartFromTheStoredRulesAndKeepEveryOtherRule) {
    install("debian-xterm", "XTerm");
    RulesTab tab;
    EXPECT_TRUE(tab.rows().empty()) << "no rules: the list shows only its empty text";
    // Nothing is chosen in the App picker yet. An action alone, which is preset, is not enough to
    // add a rule.
    EXPECT_FALSE(tab.canAdd());
    EXPECT_EQ(tab.newAction, WindowAction::rightHalf);

    int changes = 0;
    tab.onStateChanged = [&] { ++changes; };
    // The tray menu adds a rule while the tab is open; the tab does not know.
    AppRules::shared().setRules({{"org.example.menu", WindowAction::leftHalf}});
    // The rows are the tab's own copy, so the rule written through AppRules does not show until
    // the tab next acts.
    EXPECT_TRUE(tab.rows().empty());

    tab.newApp = "debian-xterm";
    tab.newAction = WindowAction::bottomHalf;
    ASSERT_TRUE(tab.canAdd());
    // Reads the stored rules again, puts the new one in and writes them all. Writing from the
    // tab's empty list would have lost the menu's rule.
    tab.add();
    // Only the tab's own add is counted; the change made through AppRules did not run this
    // callback.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(stored(), (Json{{"debian-xterm", "bottomHalf"}, {"org.example.menu", "leftHalf"}}))
        << "the menu's rule is kept, the whole dictionary written";
    // The menu's rule appears now as well, so the add also refreshed the rows from the store.
    EXPECT_EQ(shown(tab), (std::vector<std::string>{"XTerm → Bottom Half []", "org.example.menu → Left Half"}));
    EXPECT_EQ(tab.newApp, "") << "the App picker is back at its prompt";
    EXPECT_FALSE(tab.canAdd());
    EXPECT_EQ(tab.newAction, WindowAction::bottomHalf) << "the action stays";

    // A second rule for the same application replaces the first.
    tab.newApp = "debian-xterm";
    tab.newAction = WindowAction::rightHalf;
    // Rules are keyed by application, so the count stays at two and only the action changes.
    tab.add();
    EXPECT_EQ(shown(tab), (std::vector<std::string>{"XTerm → Right Half []", "org.example.menu → Left Half"}));

    // Removed elsewhere meanwhile, then one removed here: neither comes back.
    AppRules::shared().setRules({{"debian-xterm", WindowAction::rightHalf}, {"org.example.new", WindowAction::center}});
    // The tab still lists `org.example.menu` at this point, but the store no longer does. Removing
    // from the stored set leaves just `org.example.new`, which the tab had not seen.
    tab.remove("debian-xterm");
    EXPECT_EQ(stored(), (Json{{"org.example.new", "center"}}));
    EXPECT_EQ(shown(tab), (std::vector<std::string>{"org.example.new → Center"}));

    tab.remove("org.example.new");
    EXPECT_EQ(stored(), Json::object()) << "no rules are stored as an empty dictionary";
    EXPECT_TRUE(tab.rows().empty());

    // Adding with no application chosen does nothing.
    tab.add();
    // The earlier add reset `newApp` to empty, so this call has no application to store.
    EXPECT_EQ(stored(), Json::object());
}

TEST_F(RulesTabTest, TheAppPickerOffersRunningRegularApplicationsButNeverThisProgram) {
    // Set so that the application with pid 100 counts as this program and is left out of the
    // choices.
    desktop.workspace().setOwnPid(100);
    desktop.addApplication(100, "halvorin", "Halvorin"); // our own windows, named by WM_CLASS
    desktop.addApplication(200, "debian-xterm", "XTerm");
    desktop.addApplication(201, "debian-xterm", "XTerm"); // a second xterm process
    desktop.addApplication(300, "org.example.tray", "Tray Thing", ActivationPolicy::accessory);
    desktop.addApplication(301, "org.example.daemon", "Daemon", ActivationPolicy::prohibited);
    desktop.addApplication(400, "org.example.zed", "Zed");
    desktop.addApplication(401, "org.example.alpha", "alpha");
    desktop.addApplication(402, "org.example.noname", "");
    desktop.addApplication(403, "", "Unknown");

    std::vector<std::string> offered;
    // Nine applications run and four are offered. This program, the second XTerm process, the
    // accessory, the prohibited one and the one without an identifier drop out.
    for (const auto& app : RulesTab::apps()) offered.push_back(app.label + " = " + app.bundleID);
    EXPECT_EQ(offered, (std::vector<std::string>{"org.example.noname = org.example.noname", "XTerm = debian-xterm",
                                                 "Zed = org.example.zed", "alpha = org.example.alpha"}))
        << "a missing name sorts as empty and shows the identifier";

    // Chosen, then quit before "Add": still added.
    RulesTab tab;
    tab.newApp = "org.example.zed";
    // The choice is kept as an identifier, so adding does not need the application to be running
    // still. The action was never touched, which gives the preset right half.
    desktop.removeApplication(400);
    tab.add();
    EXPECT_EQ(stored(), (Json{{"org.example.zed", "rightHalf"}}));
}

TEST_F(RulesTabTest, TheActionsOfferedAreSixteenWithoutRestoreAndTheDisplayMoves) {
    const auto actions = RulesTab::actions();
    EXPECT_EQ(actions.size(), 16u);
    for (WindowAction left : {WindowAction::restore, WindowAction::nextDisplay, WindowAction::previousDisplay})
        EXPECT_EQ(std::count(actions.begin(), actions.end(), left), 0) << left;
    EXPECT_EQ(actions.front(), WindowAction::leftHalf);
    EXPECT_EQ(actions.back(), WindowAction::center);
    // Compares the enum values themselves, so the list must follow the order in which WindowAction
    // declares them.
    EXPECT_TRUE(std::is_sorted(actions.begin(), actions.end())) << "in the actions' own order";
}

} // namespace
} // namespace halvorin
