// The tray menu on the simulated desktop: its items in order, the key
// equivalents from the current shortcuts, layouts, rules and hot-key
// failures, what its items do, and its rebuilding when those change.
#include "app/AppDelegate.h"
#include "app/LayoutStore.h"
#include "engine/AppRules.h"
#include "engine/ShortcutStore.h"
#include "engine/WindowManager.h"
#include "support/EngineFixture.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace halvorin {
namespace {

using platform::MenuItem;
using ::testing::ElementsAre;

// The titles of a menu, separators as "---", disabled items in brackets and
// checked ones with a leading "✓".
std::vector<std::string> titles(const std::vector<MenuItem>& items) {
    std::vector<std::string> out;
    for (const auto& item : items) {
        // Order of the tests matters: a separator never shows its title, and a disabled item
        // appears in brackets even when it is also checked, without the mark.
        if (item.separator) out.push_back("---");
        else if (!item.enabled) out.push_back("[" + item.title + "]");
        else out.push_back((item.checked ? "✓" : "") + item.title);
    }
    return out;
}

// Searches one level only, by exact title, and returns the first match. The pointer leads into the
// vector passed in, so with a temporary such as find(open(), ...) it may be used only within the
// same statement.
const MenuItem* find(const std::vector<MenuItem>& items, const std::string& title) {
    for (const auto& item : items)
        if (!item.separator && item.title == title) return &item;
    return nullptr;
}

// Starts the real delegate on the simulated desktop, so the tests read and run the menu through
// the tray item that launching creates.
class StatusMenuTest : public test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // Screen and settings come before the delegate, so launching already finds them. The
        // window frames expected below are computed from this screen.
        addStandardScreen();
        set("animate", false);
        delegate = std::make_shared<AppDelegate>();
        delegate->applicationDidFinishLaunching();
        advance(0.5);
    }
    // Needs the launch in SetUp: front() is valid only once the delegate has put its item into the
    // tray.
    sim::StatusItemState& tray() { return *desktop.statusItems().front(); }
    // Returns the items by value. A test can therefore keep one opened menu and run its actions
    // later, after the desktop has changed.
    std::vector<MenuItem> open() { return tray().open(); }
    // Returns a copy, so the caller may pass the temporary from open(). A missing title is
    // recorded as a failure and gives an empty item; an ASSERT cannot be used here because the
    // function returns a value.
    MenuItem submenuOf(const std::vector<MenuItem>& items, const std::string& title) {
        const MenuItem* found = find(items, title);
        EXPECT_TRUE(found) << "no item " << title;
        return found ? *found : MenuItem{};
    }
    // Opens the menu afresh on each call, so a shortcut changed just before is seen. "<missing>"
    // keeps an absent item apart from one that has no key, which gives "".
    std::string keyOf(const std::string& title) {
        auto menu = open();
        const MenuItem* found = find(menu, title);
        EXPECT_TRUE(found) << "no item " << title;
        return found ? found->keyEquivalent : "<missing>";
    }
    // A regular application in front with one window.
    sim::Window& frontWindow(std::int32_t pid, const std::string& name, const Rect& frame) {
        addApp(pid, name);
        auto& window = desktop.addWindow(pid, frame);
        desktop.workspace().setFrontmost(pid);
        return window;
    }

    // A member of this class, so it is released before the members of EngineFixture are destroyed.
    std::shared_ptr<AppDelegate> delegate;
};

// The match is exact, so it also shows what is absent: no grant item at the top and no line about
// failed hot keys. Titles without brackets or a check mark mean that the items are enabled and
// unchecked.
TEST_F(StatusMenuTest, TrustedMenuListsEverythingInOrder) {
    EXPECT_THAT(titles(open()),
                ElementsAre("Left Half", "Right Half", "Top Half", "Bottom Half", "---", "Top Left", "Top Right",
                            "Bottom Left", "Bottom Right", "---", "First Third", "Center Third", "Last Third",
                            "First Two Thirds", "Last Two Thirds", "---", "Maximize", "Almost Maximize", "Center",
                            "Restore", "---", "Next Display", "Previous Display", "---", "Pick Window for Other Half",
                            "Undo Last Move", "Switch This Side…    Ctrl, Ctrl", "---", "Layouts", "App Rules",
                            "Settings…", "---", "Copy Diagnostics", "About Halvorin", "Quit Halvorin"));
    auto menu = open();
    // The double tap is part of the title here and not a key equivalent, which is why the same
    // item is expected to have an empty key in the shortcuts test.
    EXPECT_EQ(find(menu, "Switch This Side…    Ctrl, Ctrl")->toolTip,
              "Double-tap Ctrl, or click the ⇄ Switch button on a snapped window's title bar");
    EXPECT_EQ(find(menu, "Settings…")->keyEquivalent, "Super+,");
    EXPECT_EQ(find(menu, "Quit Halvorin")->keyEquivalent, "Super+Q");
    EXPECT_EQ(find(menu, "Check for Updates…"), nullptr) << "the distribution updates the program";
}

TEST_F(StatusMenuTest, UntrustedMenuStartsWithTheGrantItemUntilTrustArrives) {
    // Trust is withdrawn after launch, with no notification and no time passing: the opening
    // itself has to ask for the current state.
    desktop.accessibility().setTrusted(false);
    auto menu = open();
    // Stops the test here if the menu is too short, since items 0 to 2 are read next.
    ASSERT_GE(menu.size(), 3u);
    EXPECT_EQ(menu[0].title, "\u26A0\uFE0E Grant Accessibility Access…");
    EXPECT_TRUE(menu[1].separator);
    EXPECT_EQ(menu[2].title, "Left Half");
    // Taken as a starting value, so prompts shown before the click do not count.
    const int prompts = desktop.accessibility().promptCount();
    menu[0].action();
    EXPECT_EQ(desktop.accessibility().promptCount(), prompts + 1) << "the prompt says what is missing";

    desktop.accessibility().setTrusted(true);
    // With "Left Half" first again, both the grant item and the separator below it have gone.
    EXPECT_EQ(open().front().title, "Left Half");
}

TEST_F(StatusMenuTest, KeyEquivalentsFollowTheCurrentShortcuts) {
    struct Case {
        std::string item;
        std::string key;
    };
    // Defaults first: almostMaximize has none, Command reads as Super.
    for (const Case& c : std::vector<Case>{{"Left Half", "Ctrl+Alt+Left"},
                                           {"Top Left", "Ctrl+Alt+U"},
                                           {"Maximize", "Ctrl+Alt+Return"},
                                           {"Restore", "Ctrl+Alt+Backspace"},
                                           {"Almost Maximize", ""},
                                           {"Next Display", "Ctrl+Alt+Super+Right"},
                                           {"Pick Window for Other Half", "Ctrl+Alt+Space"},
                                           {"Undo Last Move", "Ctrl+Alt+Z"},
                                           {"Switch This Side…    Ctrl, Ctrl", ""}})
        EXPECT_EQ(keyOf(c.item), c.key) << c.item;

    // Recorded, cleared: shown at the next opening.
    ShortcutStore::set(Shortcut{0, modifier::kControl | modifier::kShift, "a"}, "almostMaximize");
    // Clearing leaves the action without a key and does not bring its default back: "Left Half" is
    // then expected with "", not "Ctrl+Alt+Left".
    ShortcutStore::set(std::nullopt, "leftHalf");
    ShortcutStore::set(std::nullopt, "picker");
    // Modifiers are combined as bits and carry no order, so the menu text sets its own: Command
    // and Option with "y" read "Alt+Super+Y", the letter in upper case.
    ShortcutStore::set(Shortcut{16, modifier::kCommand | modifier::kOption, "y"}, "undo");
    for (const Case& c : std::vector<Case>{{"Almost Maximize", "Ctrl+Shift+A"},
                                           {"Left Half", ""},
                                           {"Pick Window for Other Half", ""},
                                           {"Undo Last Move", "Alt+Super+Y"}})
        EXPECT_EQ(keyOf(c.item), c.key) << c.item;
}

TEST_F(StatusMenuTest, FailedHotKeysShowTheirCountWithTheNamesAsToolTip) {
    // With no failures the line is left out altogether, not shown with a zero.
    EXPECT_EQ(find(open(), "Shortcuts in use by another app: 0"), nullptr);
    // Another program holds Control+Option+Left and Right.
    const std::uint32_t controlOption = carbonModifiers(modifier::kControl | modifier::kOption);
    desktop.hotKeys().holdElsewhere(123, controlOption);
    desktop.hotKeys().holdElsewhere(124, controlOption);
    // Holding the keys elsewhere tells the program nothing by itself. The post makes it register
    // its shortcuts again, and this time two of them fail.
    desktop.defaultCenter().post(ShortcutStore::changed);

    auto menu = open();
    // An iterator is needed here, not the pointer from find(), because the neighbours on both
    // sides are checked too.
    auto it = std::find_if(menu.begin(), menu.end(),
                           [](const MenuItem& i) { return i.title == "Shortcuts in use by another app: 2"; });
    ASSERT_NE(it, menu.end());
    EXPECT_FALSE(it->enabled);
    // An empty function converts to false: the line only informs and has nothing to run.
    EXPECT_FALSE(it->action);
    EXPECT_EQ(it->toolTip, "Left Half, Right Half");
    EXPECT_TRUE((it - 1)->separator) << "it opens the last section";
    EXPECT_EQ((it + 1)->title, "Copy Diagnostics");
}

TEST_F(StatusMenuTest, LayoutsSubmenuWithNoneAndWithTen) {
    EXPECT_THAT(titles(submenuOf(open(), "Layouts").submenu),
                ElementsAre("[No saved layouts]", "---", "Save Current Layout…"));

    // Layout n has one window, at x = 10 n.
    addApp(201, "Editor");
    // One window serves all ten layouts. It is moved before each save, so the saved x tells the
    // layouts apart.
    auto& window = desktop.addWindow(201, Rect(0, 25, 500, 400), "Notes");
    for (int i = 1; i <= 10; ++i) {
        std::string name = "L";
        name += std::to_string(i);
        window.frame = Rect(10.0 * i, 25, 500, 400);
        LayoutStore::shared().saveCurrent(name);
    }
    auto layouts = submenuOf(open(), "Layouts").submenu;
    // Ten layouts, a separator, the save item and "Delete" make 13. The indexes below rely on
    // this.
    ASSERT_EQ(layouts.size(), 13u);
    EXPECT_EQ(layouts[0].title, "L1  (1 windows)");
    EXPECT_EQ(layouts[0].keyEquivalent, "Ctrl+Alt+Super+1");
    // Index 8 is the ninth layout, the last one with a digit from 1 to 9.
    EXPECT_EQ(layouts[8].keyEquivalent, "Ctrl+Alt+Super+9");
    EXPECT_EQ(layouts[9].title, "L10  (1 windows)");
    EXPECT_EQ(layouts[9].keyEquivalent, "") << "the tenth has no layout key";
    EXPECT_TRUE(layouts[10].separator);
    EXPECT_EQ(layouts[11].title, "Save Current Layout…");
    ASSERT_EQ(layouts[12].title, "Delete");
    EXPECT_EQ(layouts[12].submenu.size(), 10u);

    // Index 1 is L2, saved at x = 20. The window still stands at x = 100 from the last pass, so
    // the new frame proves a move, and it happens without advancing the clock.
    layouts[1].action();
    EXPECT_EQ(window.frame, Rect(20, 25, 500, 400)) << "L2 restored";
    // This menu was built before the deletion. The entries under "Delete" follow the order of the
    // layouts, so the first one stands for L1.
    layouts[12].submenu[0].action();
    EXPECT_EQ(LayoutStore::shared().layouts().size(), 9u);
    EXPECT_EQ(LayoutStore::shared().layouts().front().name, "L2") << "L1 deleted";
}

TEST_F(StatusMenuTest, NamingDialogTrimsBlanksAndNamesEmptyLayoutsWithAFreeNumber) {
    // One full pass through the dialog: open the menu, choose the item, check the alert, then
    // answer it. Button 0 is "Save" and 1 is "Cancel", in the order of the alert's buttons.
    auto save = [&](const std::string& typed, std::size_t button = 0) {
        auto item = submenuOf(open(), "Layouts");
        find(item.submenu, "Save Current Layout…")->action();
        const platform::Alert* alert = desktop.alerts().current();
        EXPECT_TRUE(alert);
        // EXPECT_TRUE records a failure but goes on, so this return keeps the null pointer from
        // being read below.
        if (!alert) return;
        EXPECT_EQ(alert->message, "Save Current Layout");
        EXPECT_EQ(alert->informativeText, "Saves every visible window's app and position. Restore it from the menu or "
                                          "with Ctrl+Alt+Super + its number.");
        EXPECT_THAT(alert->buttons, ElementsAre("Save", "Cancel"));
        EXPECT_EQ(alert->textField->placeholder, "e.g. Coding");
        desktop.alerts().answer(button, typed);
    };
    auto names = [] {
        std::vector<std::string> out;
        for (const auto& l : LayoutStore::shared().layouts()) out.push_back(l.name);
        return out;
    };
    save(" \tCoding \t");
    save("Ignored", 1);
    EXPECT_THAT(names(), ElementsAre("Coding")) << "trimmed; Cancel saves nothing";
    // Blanks alone count as empty after trimming. One layout exists, so the name becomes "Layout
    // 2", and the next empty one "Layout 3".
    save("  ");
    save("");
    EXPECT_THAT(names(), ElementsAre("Coding", "Layout 2", "Layout 3"));
    // With the first deleted, counting alone would say "Layout 3" again and
    // replace that layout.
    LayoutStore::shared().deleteLayout(LayoutStore::shared().layouts().front().id);
    // Two layouts are left, so counting would give 3; that name is taken, and the next free number
    // is 4.
    save("");
    EXPECT_THAT(names(), ElementsAre("Layout 2", "Layout 3", "Layout 4"));
    // The break inside the name stays while the blank at its end is trimmed.
    save("Two\nLines ");
    EXPECT_EQ(names().back(), "Two\nLines") << "line breaks are kept";
}

TEST_F(StatusMenuTest, RulesSubmenuOffersARuleForTheFrontmostApplication) {
    frontWindow(201, "Editor", Rect(100, 100, 600, 400));
    // Gives Zed a display name. Editor is running but not installed, so its rule is listed by id
    // below.
    desktop.workspace().install("org.example.zed", "Zed");
    AppRules::shared().setRules({{"org.example.zed", WindowAction::maximize},
                                 {"org.example.gone", WindowAction::leftHalf},
                                 {"org.example.editor", WindowAction::lastThird}});

    auto rules = submenuOf(open(), "App Rules").submenu;
    // The offer, a separator and three rules make 5.
    ASSERT_EQ(rules.size(), 5u);
    EXPECT_EQ(rules[0].title, "When Editor Opens, Put It In");
    // The check mark shows the rule now in force. "Top Half" and "Bottom Half" from the main menu
    // are not among the choices.
    EXPECT_THAT(titles(rules[0].submenu),
                ElementsAre("Nowhere (No Rule)", "---", "Left Half", "Right Half", "First Third", "Center Third",
                            "✓Last Third", "First Two Thirds", "Last Two Thirds", "Top Left", "Top Right",
                            "Bottom Left", "Bottom Right", "Maximize", "Almost Maximize", "Center"));
    // "Zed" is expected ahead of "org…", so capitals sort before small letters; ignoring case
    // would put it last.
    EXPECT_TRUE(rules[1].separator);
    // Sorted by display name: the installed application's name, else the id.
    EXPECT_THAT(std::vector<std::string>({rules[2].title, rules[3].title, rules[4].title}),
                ElementsAre("Zed → Maximize", "org.example.editor → Last Third", "org.example.gone → Left Half"));
    EXPECT_THAT(titles(rules[4].submenu), ElementsAre("Remove Rule"));

    // Choose Left Half for Editor, then remove the rule of the gone one.
    find(rules[0].submenu, "Left Half")->action();
    // Still the menu opened before Left Half was chosen; its entry must remove the rule of the
    // gone application and leave the other two.
    rules[4].submenu[0].action();
    EXPECT_EQ(AppRules::shared().rules(), (AppRules::Rules{{"org.example.zed", WindowAction::maximize},
                                                           {"org.example.editor", WindowAction::leftHalf}}));
    // The checked one again keeps it; "Nowhere" removes it.
    auto again = submenuOf(open(), "App Rules").submenu;
    find(again[0].submenu, "Left Half")->action();
    EXPECT_EQ(AppRules::shared().rules().at("org.example.editor"), WindowAction::leftHalf);
    // Reads the menu as it was opened, after Left Half had been chosen; running an action does not
    // alter this copy.
    EXPECT_TRUE(find(again[0].submenu, "Left Half")->checked);
    find(again[0].submenu, "Nowhere (No Rule)")->action();
    EXPECT_FALSE(AppRules::shared().rules().contains("org.example.editor"));
    // Opened anew, because the check mark moves only in a freshly built menu.
    EXPECT_TRUE(find(submenuOf(open(), "App Rules").submenu[0].submenu, "Nowhere (No Rule)")->checked);
}

TEST_F(StatusMenuTest, RulesSubmenuWithoutAnyoneToOfferARuleTo) {
    struct Case {
        std::string what;
        std::int32_t pid;
        std::string bundleID;
    };
    // Our own window in front (by our id, or by our process whatever the
    // desktop calls it), an application without an id, none at all.
    for (const Case& c : std::vector<Case>{{"own id", 300, "org.halvorin.Halvorin"},
                                           {"own process", sim::SimWorkspace::kDefaultOwnPid, "halvorin"},
                                           {"no id", 301, ""},
                                           {"nothing in front", 0, ""}}) {
        // The cases share one desktop, so applications from earlier passes stay; what counts is
        // which one is in front. A pid of 0 stands for none.
        if (c.pid) {
            desktop.addApplication(c.pid, c.bundleID, "Someone");
            desktop.workspace().setFrontmost(c.pid);
        } else {
            desktop.workspace().setFrontmost(std::nullopt);
        }
        EXPECT_THAT(titles(submenuOf(open(), "App Rules").submenu), ElementsAre("[No rules yet]")) << c.what;
    }
}

TEST_F(StatusMenuTest, WindowCommandsActOnTheWindowFocusedWhenTheMenuOpened) {
    auto& xterm = frontWindow(201, "XTerm", Rect(300, 200, 500, 300));
    // Opening is the moment when the target is remembered: XTerm is in front now.
    auto menu = open();
    // The tray takes the focus to another window while the menu is open.
    auto& other = frontWindow(202, "Other", Rect(50, 500, 400, 300));
    find(menu, "Left Half")->action();
    // Just short of the delay: 0.09 s here and 0.01 s below add up to the 0.1 s after which the
    // command acts.
    advance(0.09);
    EXPECT_EQ(xterm.frame, Rect(300, 200, 500, 300)) << "not before the menu has closed";
    advance(0.01);
    // Left half of the 1440 wide screen: 1440 / 2 = 720, and 900 − 25 = 875 high below the top 25.
    EXPECT_EQ(xterm.frame, Rect(0, 25, 720, 875));

    // A remembered window that closed meanwhile: the focused one instead.
    desktop.workspace().setFrontmost(201);
    menu = open();
    desktop.workspace().setFrontmost(202);
    // XTerm was remembered at the opening and is gone before the command runs. Its reference must
    // not be used from here on.
    desktop.destroyWindow(xterm);
    find(menu, "Right Half")->action();
    advance(0.1);
    EXPECT_EQ(other.frame, Rect(720, 25, 720, 875));

    // Undo acts at once.
    find(open(), "Undo Last Move")->action();
    // Back to the frame the window was created with, and without advancing the clock.
    EXPECT_EQ(other.frame, Rect(50, 500, 400, 300));
}

TEST_F(StatusMenuTest, TraysThatReadTheMenuWithoutOpeningItSeeChangesAtOnce) {
    frontWindow(201, "Editor", Rect(100, 100, 600, 400));
    // Advancing by zero runs work that is already due without moving the time. It follows each
    // change below, before the exported menu is read.
    advance(0);
    // Reads the exported items and never calls open(), which would hide a missing rebuild. The
    // lambda fetches them again on each call.
    auto exported = [&] { return titles(submenuOf(tray().exported, "App Rules").submenu); };
    // A rule written by the settings window, not by the menu.
    AppRules::shared().setRules({{"org.example.editor", WindowAction::center}});
    advance(0);
    EXPECT_THAT(exported(), ::testing::Contains("org.example.editor → Center"));

    ShortcutStore::set(std::nullopt, "rightHalf");
    advance(0);
    EXPECT_EQ(find(tray().exported, "Right Half")->keyEquivalent, "");

    // Saves through the URL, again without the menu; the one window counted is Editor's.
    delegate->openUrls({"halvorin://save-layout/Work"});
    advance(0);
    EXPECT_EQ(submenuOf(tray().exported, "Layouts").submenu.front().title, "Work  (1 windows)");

    // Another application comes to the front: the rule item names it.
    addApp(202, "Viewer");
    desktop.workspace().setFrontmost(202);
    // Setting the frontmost application changes only the simulated state, so the notification is
    // posted by hand, on the workspace's own center.
    desktop.workspaceCenter().post(platform::notification::kDidActivateApplication, {{"pid", "202"}});
    advance(0);
    EXPECT_EQ(exported().front(), "When Viewer Opens, Put It In");
}

TEST_F(StatusMenuTest, CopyDiagnosticsPutsTheTextOnThePasteboard) {
    desktop.workspace().setDesktopName("XFCE");
    desktop.workspace().setWindowManagerName("Xfwm4");
    set("gap", 8.7);
    set("animate", false);
    // One shortcut out of 29 now fails when registered again, hence the 28 and 1 in the last line.
    desktop.hotKeys().holdElsewhere(123, carbonModifiers(modifier::kControl | modifier::kOption));
    desktop.defaultCenter().post(ShortcutStore::changed);
    find(open(), "Copy Diagnostics")->action();
    auto text = desktop.pasteboard().string();
    ASSERT_TRUE(text);
    std::vector<std::string> lines;
    for (std::size_t start = 0;;) {
        auto end = text->find('\n', start);
        // On the last line end is npos, and substr cuts the oversized length to what is left. A
        // text ending in a line break would add an empty ninth line.
        lines.push_back(text->substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    ASSERT_EQ(lines.size(), 8u) << *text;
    // Only the start is compared, which leaves the rest of the line free to vary.
    EXPECT_TRUE(lines[0].starts_with("Halvorin ")) << lines[0];
    EXPECT_TRUE(lines[1].starts_with("Simulated system 1.0, ")) << lines[1];
    EXPECT_EQ(lines[2], "Desktop: XFCE, window manager: Xfwm4, display server: Simulated display");
    EXPECT_EQ(lines[3], "Displays: 1440×900 @1x");
    EXPECT_EQ(lines[4], "Accessibility: granted");
    // The gap was set to 8.7 and reads 8: the fraction is cut off, since rounding would give 9.
    EXPECT_EQ(lines[5], "Reduce Motion: off, gap: 8 pt");
    EXPECT_EQ(lines[6], "Settings: dragSnap=on pickerAfterDrag=on pickerAfterKeyboard=off layoutBar=on snapGroups=on "
                        "dividerHandle=on linkedResize=on doubleTapControl=on switchButton=on animate=off "
                        "modifierDrag=on restoreSizeOnDragOut=on");
    EXPECT_EQ(lines[7], "Hot keys: 28 registered, 1 failed (Left Half)");
}

TEST_F(StatusMenuTest, AboutShowsNameAndVersionInAnAlert) {
    find(open(), "About Halvorin")->action();
    // Ends the test if no alert is up, because the next lines read through this pointer.
    ASSERT_TRUE(desktop.alerts().current());
    EXPECT_EQ(desktop.alerts().current()->message, "Halvorin");
    EXPECT_TRUE(desktop.alerts().current()->informativeText.starts_with("Version "));
}

} // namespace
} // namespace halvorin
