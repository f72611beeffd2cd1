// The picker controller on the simulated desktop: when a region counts as
// filled, the cards it offers, its panel and fades, what a pick does (and
// that a cancel never places), key capture, and the remembered-ratio split.
#include "picker/SnapPicker.h"

#include "app/AppDelegate.h"
#include "engine/Display.h"
#include "engine/SnapGroups.h"
#include "engine/WindowManager.h"
#include "picker/AppIndex.h"
#include "picker/LaunchPlacer.h"
#include "picker/PickerViews.h"
#include "picker/UsageTracker.h"
#include "picker/WindowCapture.h"
#include "support/EngineFixture.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace halvorin {
namespace {

using platform::EventType;
using ::testing::ElementsAre;
using ::testing::Pointee;
using ::testing::Property;

constexpr int kReturn = 36;
constexpr int kEscape = 53;

// The right half of the standard display, in Accessibility coordinates.
const Rect kRightHalf(720, 25, 720, 875);
// Meets the right half at x = 720 without overlapping it, so a window here does not count towards
// filling the other side.
const Rect kLeftHalf(0, 25, 720, 875);

// Installed applications' icons, one per icon name, kept to compare.
class IconViews final : public PickerViews {
public:
    class Icon final : public PickerImage {
    public:
        Size size() const override { return {64, 64}; }
    };
    // Returns the same object for the same name, so a test can compare pointers to see that a card
    // shows the icon of its own application. The map's operator[] makes an empty slot on the first
    // request, which is then filled.
    PickerImageRef installedAppIcon(const std::string& icon) override {
        auto& slot = icons[icon];
        if (!slot) slot = std::make_shared<Icon>();
        return slot;
    }
    std::map<std::string, PickerImageRef> icons;
};

// One 1440×900 display; the editor (the window that stays, in front), then
// mail, notes and a terminal, front to back. Moves land at once.
class SnapPickerTest : public test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // Capture is on by default here, so previews are enabled unless a test turns it off.
        desktop.windowCapture().setAvailable(true);
        screen = addStandardScreen();
        addApp(10, "Editor");
        addApp(20, "Mail");
        addApp(30, "Notes");
        addApp(40, "Terminal");
        // Each new window goes in front of the earlier ones, so they are added from back to front
        // and the editor ends on top. Cards without any score keep this order: mail, notes,
        // terminal.
        terminal = &desktop.addWindow(40, Rect(200, 300, 500, 300), "");
        notes = &desktop.addWindow(30, Rect(900, 100, 300, 400), "Todo");
        mail = &desktop.addWindow(20, Rect(760, 60, 600, 500), "Inbox");
        editor = &desktop.addWindow(10, Rect(0, 25, 720, 875), "main.cpp");
        desktop.workspace().setFrontmost(10);
        set("animate", false);
        iconViews = std::make_shared<IconViews>();
        PickerViews::install(iconViews);
    }
    void TearDown() override {
        PickerViews::install(nullptr);
        EngineFixture::TearDown();
    }

    static AXWindowRef ref(const sim::Window& w) { return AXWindow::make(w.element(), w.pid); }
    // The index as a listing just left it.
    void offerApps(std::vector<AppIndex::App> apps) {
        AppIndex::shared().apps = std::move(apps);
        // Stamped with the current time so the list counts as fresh. A stale one would be listed
        // again when the picker opens, and the result would replace these entries.
        AppIndex::shared().builtAt = desktop.mainQueue().now();
    }
    SnapPicker& picker() { return SnapPicker::shared(); }
    // Valid only while a picker is open: model() is null after a dismissal, and this would then
    // dereference null.
    PickerModel& model() { return *picker().model(); }

    // A picker over the right half that leaves the editor out and records its picks.
    void showRecording(const Rect& area = kRightHalf) {
        picker().showArea(area, "Pick one", {ref(*editor)}, [this](const AXWindowRef& w) { placed.push_back(w); });
    }
    // Joins name and title as "Mail:Inbox", or gives the name alone when the title is empty, so
    // one list checks the cards and their order.
    std::vector<std::string> cardTitles() {
        std::vector<std::string> out;
        for (const auto& item : model().items())
            out.push_back(item.appName + (item.title.empty() ? "" : ":" + item.title));
        return out;
    }
    // The reference points into the current model's items and does not survive a new showing. A
    // missing card throws, which ends the test with a clear message.
    const PickerItem& cardFor(const sim::Window& w) {
        for (const auto& item : model().items())
            if (item.window && item.window->element() == w.element()) return item;
        throw std::runtime_error("no card for the window");
    }
    // Posts the event to the desktop's input, where the picker's key capture sees it first. The
    // result says whether the key was swallowed.
    bool key(int code, std::string characters = {}, EventType type = EventType::keyDown, std::uint64_t flags = 0) {
        platform::InputEvent event;
        event.type = type;
        event.keyCode = static_cast<std::uint16_t>(code);
        event.modifierFlags = flags;
        event.characters = characters;
        event.charactersIgnoringModifiers = characters;
        return desktop.input().post(event);
    }
    // Counts only monitors with exactly the picker's mask, so monitors set up by other parts of
    // the program do not disturb the result.
    int clickMonitors() {
        auto masks = desktop.input().monitorMasks();
        return static_cast<int>(std::count(masks.begin(), masks.end(), SnapPicker::kClickMask));
    }
    // Key capture and the click monitor are both gone.
    void expectReleased(const std::string& how) {
        EXPECT_EQ(desktop.input().tapCount(), 0u) << how;
        EXPECT_EQ(clickMonitors(), 0) << how;
    }
    sim::SimPanel* simPanel() { return static_cast<sim::SimPanel*>(picker().panel()); }
    // Looks each window up on the desktop, so the placed windows must still exist when this is
    // called.
    std::vector<std::string> placedTitles() {
        std::vector<std::string> out;
        for (const auto& w : placed) out.push_back(desktop.window(w->element())->title);
        return out;
    }

    platform::Screen screen;
    sim::Window* editor = nullptr;
    sim::Window* mail = nullptr;
    sim::Window* notes = nullptr;
    sim::Window* terminal = nullptr;
    std::vector<AXWindowRef> placed;
    std::shared_ptr<IconViews> iconViews;
};

// Windows are asked from front to back. One that overlaps the region by more than 0.3 of the
// smaller of the two decides, and the region is filled only if that window fits it within 8
// points. Others are passed over.
TEST_F(SnapPickerTest, TheFrontmostWindowOverlappingEnoughDecidesWhetherARegionIsFilled) {
    // The fixture's own windows would overlap the region and decide before those of a case.
    for (auto* w : {mail, notes, terminal}) desktop.destroyWindow(*w);
    struct Case {
        const char* what;
        std::vector<Rect> windows; // front to back, after the editor
        bool expected;
    };
    // The limit in numbers: a window 936 wide covers 936 - 720 = 216 of the region's 720, exactly
    // 0.3, so it is passed over and the fitting window behind it decides. At 937 it covers 217,
    // just over 0.3, so it decides and does not fit.
    const Case cases[] = {
        {"nothing on the right", {}, false},
        {"an exact fit", {kRightHalf}, true},
        {"8 points off on every side", {Rect(728, 33, 712, 867)}, true},
        {"9 points off", {Rect(729, 25, 711, 875)}, false},
        {"a small window inside decides, and does not fit", {Rect(900, 100, 300, 300), kRightHalf}, false},
        {"a slight overlap (0.3 of the smaller) is passed over", {Rect(0, 25, 936, 875), kRightHalf}, true},
        {"just over 0.3 decides", {Rect(0, 25, 937, 875), kRightHalf}, false},
        {"a window only touching the edge is passed over", {Rect(0, 25, 720, 875), kRightHalf}, true},
        {"a window without area is passed over", {Rect(800, 100, 0, 300), kRightHalf}, true},
    };
    for (const auto& c : cases) {
        std::vector<sim::Window*> made;
        // Goes through the list backwards because the window added last is in front.
        for (auto it = c.windows.rbegin(); it != c.windows.rend(); ++it) made.push_back(&desktop.addWindow(20, *it));
        // Puts the staying window on top, as after a snap. It is the one to ignore, so the case's
        // first window is the first that can decide.
        desktop.raise(*editor);
        EXPECT_EQ(SnapPicker::regionIsFilled(kRightHalf, ref(*editor)), c.expected) << c.what;
        for (auto* w : made) desktop.destroyWindow(*w);
    }

    // The window to ignore, and a window whose frame cannot be read, never decide.
    auto& exact = desktop.addWindow(20, kRightHalf);
    // With the fitting window ignored only the editor is left. It touches the region's edge
    // without overlapping, so nothing fills the region.
    EXPECT_FALSE(SnapPicker::regionIsFilled(kRightHalf, ref(exact)));
    EXPECT_TRUE(SnapPicker::regionIsFilled(kRightHalf, nullptr));
    // Readable, this small window inside the region would decide and give false. The expected true
    // shows that it was skipped in favour of the fitting one behind it.
    auto& unreadable = desktop.addWindow(30, Rect(900, 100, 300, 300));
    desktop.failRead(unreadable.element(), "AXSize", platform::AXError::cannotComplete);
    EXPECT_TRUE(SnapPicker::regionIsFilled(kRightHalf, nullptr)) << "the unreadable front window is skipped";
}

// The last argument of showFilling() skips the check for a filled region and nothing more: an
// action without a region opens no picker even when forced.
TEST_F(SnapPickerTest, FillingOpensOverTheActionsRegionUnlessItHasNoneOrIsTaken) {
    picker().showFilling(WindowAction::rightHalf, screen, ref(*editor), false);
    ASSERT_TRUE(picker().panel());
    EXPECT_EQ(picker().panel()->frame(), Rect(720, 0, 720, 875)) << "the region, in AppKit coordinates";
    EXPECT_EQ(model().title, SnapPicker::kFillTitle);

    // These actions name no part of a display, so there is no region to fill. Each round closes
    // the picker first, so a panel found afterwards could only come from the new call.
    for (auto action : {WindowAction::restore, WindowAction::nextDisplay, WindowAction::previousDisplay}) {
        picker().dismiss(false);
        picker().showFilling(action, screen, ref(*editor), true);
        EXPECT_FALSE(picker().panel()) << action;
    }
    set("gap", 5000); // no room left for any region
    picker().showFilling(WindowAction::rightHalf, screen, ref(*editor), true);
    EXPECT_FALSE(picker().panel());
    set("gap", 0);

    mail->frame = kRightHalf;
    // Moving mail is not enough: it also has to be in front of the other windows, because the
    // frontmost overlapping one decides.
    desktop.raise(*mail);
    picker().showFilling(WindowAction::rightHalf, screen, ref(*editor), false);
    EXPECT_FALSE(picker().panel()) << "mail fills the right half already";
    picker().showFilling(WindowAction::rightHalf, screen, ref(*editor), true);
    EXPECT_TRUE(picker().panel()) << "forced open";
}

TEST_F(SnapPickerTest, CardsAreTheOtherWindowsRankedByPairingAndUsage) {
    // Pairings count from the staying editor's side only.
    set("pairCounts", {{"org.example.editor|org.example.notes", 2}, {"org.example.mail|org.example.editor", 5}});
    // Worth more than the 20 points from two pairings, so the terminal comes first although its
    // window is at the back. Mail's five pairings were recorded in the other direction and give it
    // nothing.
    UsageTracker::shared().record("org.example.terminal", 25.0);
    showRecording();
    ASSERT_TRUE(picker().panel());
    // terminal: usage 25; notes: 2 pairings (20); mail: neither.
    EXPECT_THAT(cardTitles(), ElementsAre("Terminal", "Notes:Todo", "Mail:Inbox"));
    // Counts the cards with a score: terminal and notes, but not mail.
    EXPECT_EQ(model().suggestedCount(), 2);
    const auto& items = model().items();
    // Ids are given after ranking, so they equal the positions shown and not the stacking order.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(items[static_cast<std::size_t>(i)].id, i);
    EXPECT_FALSE(items[0].usualPartner);
    EXPECT_TRUE(items[1].usualPartner) << "two recorded pairings";
    EXPECT_FALSE(items[2].usualPartner);
    EXPECT_EQ(items[1].bundleID, "org.example.notes");
    EXPECT_EQ(model().title, "Pick one");
    EXPECT_FALSE(model().keys().browsing);
    EXPECT_TRUE(model().previewsEnabled);

    // A "pairCounts" that is not all integers counts nothing.
    set("pairCounts", {{"org.example.editor|org.example.notes", 2}, {"x|y", "three"}});
    // Takes back the 25 recorded above. With the pairings unreadable too, no card has a score and
    // only the stacking order is left.
    UsageTracker::shared().record("org.example.terminal", -25.0);
    desktop.windowCapture().setAvailable(false);
    showRecording();
    EXPECT_THAT(cardTitles(), ElementsAre("Mail:Inbox", "Notes:Todo", "Terminal")) << "front to back";
    EXPECT_EQ(model().suggestedCount(), 0);
    EXPECT_FALSE(model().previewsEnabled);
}

// A title that fails to read and one of the wrong type are both treated as empty, so the card
// shows just the application's name.
TEST_F(SnapPickerTest, WindowsOfUnknownApplicationsAndUnreadableTitlesStillGetCards) {
    desktop.failRead(mail->element(), "AXTitle", platform::AXError::cannotComplete);
    desktop.overrideRead(notes->element(), "AXTitle", platform::AXValue(12.0));
    // Without an id there is nothing to look up usage or pairings by. The card stays, and its
    // bundleID is absent and not an empty string.
    desktop.application(40)->info.bundleIdentifier.clear();
    showRecording();
    EXPECT_THAT(cardTitles(), ElementsAre("Mail", "Notes", "Terminal"));
    EXPECT_EQ(model().items()[2].bundleID, std::nullopt);
}

TEST_F(SnapPickerTest, ApplicationsNotOnShowFollowTheWindowsWithTheBrowseTileLast) {
    offerApps({{"/apps/mail.desktop", "org.example.mail", "Mail", "mail"},
               {"/apps/editor.desktop", "org.example.editor", "Editor", "editor"},
               {"/apps/zed.desktop", "org.example.zed", "zed", ""},
               {"/apps/maps.desktop", "org.example.maps", "Maps", "maps"},
               {"/apps/atlas.desktop", "org.example.atlas", "Atlas", "atlas"}});
    // One use is enough to put Maps ahead of Atlas and zed, which have none and follow by name.
    UsageTracker::shared().record("org.example.maps", 1.0);
    showRecording();
    // Mail has a window on show and the editor stays: neither is offered.
    EXPECT_THAT(cardTitles(),
                ElementsAre("Mail:Inbox", "Notes:Todo", "Terminal", "Maps", "Atlas", "zed", "Open an app…"));
    const auto& items = model().items();
    EXPECT_EQ(items[3].appURL, "/apps/maps.desktop");
    // Numbering runs on from the three windows, so ids stay unique across windows, applications
    // and the tile.
    EXPECT_EQ(items[3].id, 3);
    EXPECT_TRUE(items[6].isBrowseTile);
    EXPECT_EQ(items[6].id, 6);
    EXPECT_EQ(items[3].icon, iconViews->icons.at("maps")) << "an application card shows its installed icon";

    // With every window left out the picker opens on the applications.
    picker().showArea(kRightHalf, "Pick one", {ref(*editor), ref(*mail), ref(*notes), ref(*terminal)}, nullptr);
    ASSERT_TRUE(picker().panel());
    EXPECT_TRUE(model().keys().browsing);
    // Maps has recorded usage, yet the count stays at zero: suggestions are counted among the
    // windows only.
    EXPECT_EQ(model().suggestedCount(), 0);
    EXPECT_THAT(cardTitles(), ElementsAre("Maps", "Atlas", "zed", "Open an app…"));

    // With no window and no application nothing opens, and the open picker closes.
    AppIndex::shared().apps.clear();
    picker().showArea(kRightHalf, "Pick one", {ref(*editor), ref(*mail), ref(*notes), ref(*terminal)}, nullptr);
    EXPECT_FALSE(picker().panel());
    expectReleased("nothing to offer");

    // Windows and no application: no browse tile.
    showRecording();
    EXPECT_EQ(model().items().size(), 3u);
}

// The panel is visible at once but fully transparent. The cards appear one queue turn later, and
// the fades in and out each take less than 0.19 s.
TEST_F(SnapPickerTest, ThePanelFadesInAndTheCardsAppearOnTheNextTurn) {
    showRecording();
    // Kept because the picker forgets its panel on dismissal while the desktop still shows the
    // fade. After the fade the pointer is dead, so the last check asks the desktop for its list.
    auto* panel = simPanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->frame(), Rect(720, 0, 720, 875));
    EXPECT_EQ(panel->level(), platform::panelLevel::kFloating);
    EXPECT_TRUE(panel->onAllDesktops());
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(panel->ignoresMouseEvents());
    EXPECT_EQ(panel->alpha(), 0);
    auto* view = dynamic_cast<PlainPickerView*>(panel->contentView().get());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->model(), picker().model()) << "the view holds the model";
    EXPECT_FALSE(model().appeared());
    EXPECT_EQ(desktop.input().tapCount(), 1u);
    EXPECT_EQ(clickMonitors(), 1);

    desktop.mainQueue().runPending();
    EXPECT_TRUE(model().appeared()) << "on the next turn of the main queue";
    EXPECT_GT(view->displayRequests, 0);
    advance(0.09);
    EXPECT_GT(panel->alpha(), 0.55) << "ease-out: most of the way at half time";
    EXPECT_LT(panel->alpha(), 1);
    advance(0.1);
    EXPECT_EQ(panel->alpha(), 1);

    picker().dismiss(true);
    EXPECT_FALSE(picker().panel()) << "forgotten at once";
    EXPECT_FALSE(picker().model());
    // While it fades the panel must not catch clicks or keys, as the picker no longer has a model
    // to answer them.
    EXPECT_TRUE(panel->ignoresMouseEvents());
    EXPECT_FALSE(panel->hasKeyHandler());
    EXPECT_TRUE(panel->isVisible());
    advance(0.09);
    EXPECT_GT(panel->alpha(), 0.6) << "ease-in: slow at first";
    EXPECT_TRUE(panel->isVisible());
    advance(0.1);
    EXPECT_TRUE(desktop.panels().empty()) << "ordered out and released when the fade ends";
}

// The pick does its work within the key press: it raises, activates, records usage and places.
// Only the close waits 0.06 s, during which further picks are ignored.
TEST_F(SnapPickerTest, APickRaisesActivatesAndPlacesOnceThenCloses) {
    showRecording();
    desktop.mainQueue().runPending();
    // Makes sure the editor is in front beforehand, so that finding 20 later can only be the work
    // of the pick.
    desktop.workspace().setFrontmost(10);
    ASSERT_TRUE(key(kReturn)); // the first card: mail
    EXPECT_THAT(placedTitles(), ElementsAre("Inbox"));
    EXPECT_EQ(desktop.stackingOrder().front(), mail) << "raised";
    EXPECT_EQ(desktop.workspace().frontmostPid(), 20) << "its application activated";
    EXPECT_EQ(desktop.application(20)->mainWindow, mail->element());
    EXPECT_EQ(model().pickedID(), 0) << "the view fades out";
    EXPECT_NEAR(UsageTracker::shared().scores().at("org.example.mail").score, 3.0, 1e-9);

    EXPECT_TRUE(key(kReturn)) << "still swallowed while the picker closes";
    model().activate(model().items()[1]);
    EXPECT_EQ(placed.size(), 1u) << "one pick, one place";

    // 0.058 s and then 0.061 s stand on either side of the 0.06 s delay.
    advance(0.058);
    EXPECT_TRUE(picker().panel());
    advance(0.003);
    EXPECT_FALSE(picker().panel()) << "closed 0.06 s after the pick";
    expectReleased("after a pick");
    EXPECT_EQ(placed.size(), 1u);
}

TEST_F(SnapPickerTest, PickingAWindowMinimisedMeanwhileRestoresItBeforePlacing) {
    // Optional, so a callback that never ran leaves it empty and fails the comparison with false.
    std::optional<bool> minimizedWhenPlaced;
    picker().showArea(kRightHalf, "Pick one", {ref(*editor)},
                      [&](const AXWindowRef& w) { minimizedWhenPlaced = w->isMinimized(); });
    // Minimised after the cards were made, so the card is still there and the pick itself has to
    // deal with the new state.
    desktop.setMinimized(*notes, true);
    model().activate(cardFor(*notes));
    EXPECT_EQ(minimizedWhenPlaced, false);
    EXPECT_FALSE(notes->minimized);
}

TEST_F(SnapPickerTest, CancellingNeverPlacesAndAlwaysReleasesTheKeyboard) {
    struct Case {
        const char* how;
        std::function<void()> close;
        // Whether the closing is animated. A display change, the session resigning and a new
        // showing take the panel away at once.
        bool fades;
    };
    // Needed by the row that runs a window action, which goes through the delegate as a real
    // shortcut would.
    auto delegate = std::make_shared<AppDelegate>();
    delegate->applicationDidFinishLaunching();
    const Case cases[] = {
        {"Esc", [&] { EXPECT_TRUE(key(kEscape)); }, true},
        {"a left click outside", [&] { desktop.input().postMouse(EventType::leftMouseDown, Point(10, 10)); }, true},
        {"a right click outside", [&] { desktop.input().postMouse(EventType::rightMouseDown, Point(10, 10)); }, true},
        {"Show live previews", [&] { model().onEnablePreviews(); }, true},
        {"a display change", [&] { desktop.defaultCenter().post(platform::notification::kDidChangeScreenParameters); },
         false},
        {"the session resigning",
         [&] { desktop.workspaceCenter().post(platform::notification::kSessionDidResignActive); }, false},
        {"a window action", [&] { delegate->run(WindowAction::maximize, false); }, true},
        {"a new showing", [&] { picker().showArea(kLeftHalf, "Other", {}, nullptr); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        showRecording();
        desktop.mainQueue().runPending();
        auto* panel = simPanel();
        ASSERT_TRUE(panel);
        c.close();
        // This row leaves a second picker open. It is closed without a fade, so the checks below
        // hold for this row too.
        if (std::string(c.how) == "a new showing") {
            EXPECT_NE(picker().panel(), panel);
            picker().dismiss(false);
        }
        EXPECT_FALSE(picker().panel());
        expectReleased(c.how);
        // The pointer may still be used here: even without a fade the panel is not released until
        // the main queue runs. After the wait below it is only compared.
        EXPECT_EQ(panel->isVisible(), c.fades) << "a fade keeps it on screen a moment";
        advance(0.2);
        auto live = desktop.panels();
        EXPECT_EQ(std::find(live.begin(), live.end(), panel), live.end()) << "released";
        EXPECT_TRUE(placed.empty());
        // The window action row resized the editor, so its frame is put back for the rows that
        // follow.
        editor->frame = kLeftHalf;
    }
    EXPECT_EQ(desktop.windowCapture().prepareCount(), 1) << "readied once, by the button";
}

TEST_F(SnapPickerTest, ASecondShowingReplacesTheFirstAtOnce) {
    std::vector<std::string> firstPlaced;
    picker().showArea(kRightHalf, "First", {ref(*editor)}, [&](const AXWindowRef&) { firstPlaced.push_back("x"); });
    // Holding the first model keeps its address in use, so the comparison below cannot match by
    // chance.
    auto first = picker().model();
    auto* firstPanel = picker().panel();
    showRecording(kLeftHalf);
    EXPECT_NE(picker().model(), first);
    EXPECT_FALSE(firstPanel->isVisible()) << "closed without a fade";
    EXPECT_EQ(desktop.input().tapCount(), 1u) << "one key capture";
    EXPECT_EQ(clickMonitors(), 1);
    ASSERT_TRUE(key(kReturn));
    // Return reached the second picker's callback and not the first one's, which was dropped along
    // with its showing.
    EXPECT_TRUE(firstPlaced.empty());
    EXPECT_EQ(placed.size(), 1u);
    desktop.mainQueue().runPending();
    EXPECT_EQ(desktop.panels().size(), 1u) << "the first panel is released";
}

// The callback runs inside the first pick, before that pick has scheduled or done its closing.
// Closing must therefore apply to the showing it began with and not to whichever is open.
TEST_F(SnapPickerTest, APlaceThatOpensTheNextPickerKeepsIt) {
    // As a layout fill asks for its next spot from inside the pick.
    picker().showArea(kRightHalf, "Spot 1", {ref(*editor)}, [&](const AXWindowRef& w) {
        placed.push_back(w);
        picker().showArea(kLeftHalf, "Spot 2", {ref(*editor), w}, nullptr);
    });
    ASSERT_TRUE(key(kReturn));
    ASSERT_TRUE(picker().panel());
    EXPECT_EQ(model().title, "Spot 2");
    // Well past the 0.06 s after which the first pick would close its own picker.
    advance(0.5);
    ASSERT_TRUE(picker().panel()) << "the first pick's delayed close leaves the new picker open";
    EXPECT_EQ(model().title, "Spot 2");
    EXPECT_EQ(desktop.input().tapCount(), 1u);
}

// Capture takes only what the model uses. Key ups and unused shortcuts go on to other
// applications, and so does everything once the picker has closed.
TEST_F(SnapPickerTest, KeysGoToThePickerWhileItIsOpen) {
    showRecording();
    EXPECT_TRUE(key(45, "n"));
    EXPECT_TRUE(key(31, "o"));
    EXPECT_EQ(model().keys().query, "no");
    ASSERT_EQ(model().visible().size(), 1u);
    EXPECT_EQ(model().visible()[0]->title, "Todo");
    EXPECT_FALSE(key(45, "n", EventType::keyUp)) << "key ups go on";
    EXPECT_FALSE(key(12, "q", EventType::keyDown, modifier::kCommand)) << "unused keys go on";
    EXPECT_TRUE(key(kReturn));
    EXPECT_THAT(placedTitles(), ElementsAre("Todo"));
    advance(0.06);
    EXPECT_FALSE(key(45, "n")) << "closed: keys go on";
}

TEST_F(SnapPickerTest, WithoutKeyCaptureThePanelsOwnKeysStillWork) {
    // Refuses the key tap, which leaves the panel's own key handler as the only way for keys to
    // reach the model.
    desktop.input().refuseKeyTaps(true);
    showRecording();
    auto* panel = picker().panel();
    ASSERT_TRUE(panel) << "the picker opens anyway";
    EXPECT_EQ(desktop.input().tapCount(), 0u);
    // Handed to the panel directly, because key() posts through the input, where no tap is
    // listening in this test.
    platform::InputEvent down;
    down.type = EventType::keyDown;
    down.keyCode = 45;
    down.charactersIgnoringModifiers = "n";
    EXPECT_TRUE(panel->keyDown(down));
    EXPECT_EQ(model().keys().query, "n");
    down.keyCode = kEscape;
    down.charactersIgnoringModifiers = "\x1b";
    EXPECT_TRUE(panel->keyDown(down)) << "Esc with a query empties it";
    EXPECT_TRUE(panel->keyDown(down)) << "then closes";
    EXPECT_FALSE(picker().panel());
    // The fade is still running, so the panel exists, but its key handler was removed when the
    // picker closed.
    EXPECT_FALSE(panel->keyDown(down)) << "a fading panel is deaf to keys";
    EXPECT_TRUE(placed.empty());
}

// The ratio is looked up under "first|second", with the left or upper window first. The pick's
// side sets the order: for the right half it is editor then mail, for the left half mail then
// editor. If no usable ratio is found, only the picked window moves.
TEST_F(SnapPickerTest, ARememberedRatioSplitsTheDisplayOtherwiseTheWindowManagerPerforms) {
    struct Case {
        const char* what;
        WindowAction action;
        nlohmann::json ratios; // side by side; stacked pairs in `stacked`
        Rect editorAfter;
        Rect mailAfter;
        // A split moves both windows in one undo step, so undoing it brings both back together.
        std::size_t batchSize; // windows in the last undo step
        nlohmann::json stacked = nlohmann::json::object();
    };
    const Rect e0(100, 100, 400, 300);
    const Rect bottomHalf(0, 462, 1440, 438);
    // The ratio is the first window's share of the display: 0.6 × 1440 = 864, which leaves 576.
    // Stacked, 0.25 × 875 = 218.75 puts the border at y = 243.75. Frames are rounded outwards, so
    // the editor takes 219 points from 25 and mail starts at 243, and the two overlap by one
    // point.
    const Case cases[] = {
        {"right half, no ratio", WindowAction::rightHalf, nlohmann::json::object(), e0, kRightHalf, 1},
        {"right half, editor then mail at 0.6",
         WindowAction::rightHalf,
         {{"org.example.editor|org.example.mail", 0.6}},
         Rect(0, 25, 864, 875),
         Rect(864, 25, 576, 875),
         2},
        {"right half, only the reversed pair",
         WindowAction::rightHalf,
         {{"org.example.mail|org.example.editor", 0.6}},
         e0,
         kRightHalf,
         1},
        {"left half, mail then editor at 0.3",
         WindowAction::leftHalf,
         {{"org.example.mail|org.example.editor", 0.3}},
         Rect(432, 25, 1008, 875),
         Rect(0, 25, 432, 875),
         2},
        {"bottom half, editor over mail at 0.25",
         WindowAction::bottomHalf,
         nlohmann::json::object(),
         Rect(0, 25, 1440, 219),
         Rect(0, 243, 1440, 657),
         2,
         {{"org.example.editor|org.example.mail", 0.25}}},
        {"bottom half, a side-by-side ratio only",
         WindowAction::bottomHalf,
         {{"org.example.editor|org.example.mail", 0.25}},
         e0,
         bottomHalf,
         1},
        {"right half, a stacked ratio only",
         WindowAction::rightHalf,
         nlohmann::json::object(),
         e0,
         kRightHalf,
         1,
         {{"org.example.editor|org.example.mail", 0.25}}},
        {"a third never splits",
         WindowAction::lastTwoThirds,
         {{"org.example.editor|org.example.mail", 0.6}},
         e0,
         Rect(480, 25, 960, 875),
         1},
        {"a ratio past the edge is not used",
         WindowAction::rightHalf,
         {{"org.example.editor|org.example.mail", 1.4}},
         e0,
         kRightHalf,
         1},
    };
    for (const auto& c : cases) {
        advance(2); // no cycling from one case into the next
        editor->frame = e0;
        mail->frame = Rect(760, 60, 600, 500);
        set("pairRatios", c.ratios);
        set("stackedPairRatios", c.stacked);
        // Forced open, since the windows left by an earlier case could otherwise count as filling
        // the region.
        picker().showFilling(c.action, screen, ref(*editor), true);
        ASSERT_TRUE(picker().panel()) << c.what;
        model().activate(cardFor(*mail));
        advance(1);
        EXPECT_EQ(editor->frame, c.editorAfter) << c.what;
        EXPECT_EQ(mail->frame, c.mailAfter) << c.what;
        ASSERT_FALSE(WindowManager::shared().history().empty());
        EXPECT_EQ(WindowManager::shared().history().back().size(), c.batchSize) << c.what;
    }
}

// The two ways of placing choose the display differently. The split puts both windows on the
// screen given to showFilling(), while a plain action works on the display where the picked window
// is.
TEST_F(SnapPickerTest, TheSplitUsesTheDisplayPassedInTheWindowManagerTheWindowsOwn) {
    // A second display to the right; mail lives there.
    desktop.screens().add(Rect(1440, 0, 1000, 900), Rect(1440, 0, 1000, 900));
    for (bool remembered : {true, false}) {
        advance(2);
        editor->frame = Rect(100, 100, 400, 300);
        mail->frame = Rect(1500, 100, 600, 500);
        set("pairRatios",
            remembered ? nlohmann::json{{"org.example.editor|org.example.mail", 0.5}} : nlohmann::json::object());
        picker().showFilling(WindowAction::rightHalf, screen, ref(*editor), true);
        model().activate(cardFor(*mail));
        advance(1);
        if (remembered) {
            EXPECT_EQ(mail->frame, kRightHalf) << "split on the display passed in";
            EXPECT_EQ(editor->frame, kLeftHalf);
        } else {
            // The second display starts at x = 1440, is 1000 wide and has no menu bar, so its
            // right half starts at 1440 + 500 = 1940 and uses the full height.
            EXPECT_EQ(mail->frame, Rect(1940, 0, 500, 900)) << "the right half of mail's own display";
        }
    }
}

// replace() reads the old window's frame when it opens, offers the other windows over that area,
// and gives the chosen one that frame and the old window's place in its group.
TEST_F(SnapPickerTest, SwitchingASidePutsThePickInTheOldWindowsFrameAndGroup) {
    terminal->frame = kRightHalf;
    mail->frame = Rect(100, 100, 200, 200);
    SnapGroups::shared().groups = {
        std::make_shared<SnapGroup>("pair", std::vector<AXWindowRef>{ref(*editor), ref(*terminal)})};
    picker().replace(ref(*editor));
    ASSERT_TRUE(picker().panel());
    EXPECT_EQ(model().title, SnapPicker::kSwitchTitle);
    EXPECT_EQ(Display::flip(picker().panel()->frame()), kLeftHalf) << "over the old window";
    // Reads item.window without a check, which works because the index is empty here and so each
    // card belongs to a window.
    for (const auto& item : model().items()) EXPECT_FALSE(item.window->sameElement(*ref(*editor)));
    editor->frame = Rect(50, 50, 300, 300); // the frame read at the opening is the one filled
    model().activate(cardFor(*notes));
    advance(1);
    EXPECT_EQ(notes->frame, kLeftHalf);
    EXPECT_EQ(editor->frame, Rect(50, 50, 300, 300)) << "the old window stays where it is";
    // The pick took the old window's place, then landed beside the partner
    // and grouped with it afresh.
    ASSERT_EQ(SnapGroups::shared().groups.size(), 1u);
    // Compared by element and in order: the left window first, then the partner on the right.
    EXPECT_THAT(SnapGroups::shared().groups.front()->members,
                ElementsAre(Pointee(Property(&AXWindow::element, notes->element())),
                            Pointee(Property(&AXWindow::element, terminal->element()))));
    EXPECT_FALSE(SnapGroups::shared().isGrouped(editor->number));

    picker().dismiss(false);
    // The frame is the target for the pick, so without a position there is nowhere to put one and
    // no picker opens.
    desktop.failRead(editor->element(), "AXPosition", platform::AXError::cannotComplete);
    picker().replace(ref(*editor));
    EXPECT_FALSE(picker().panel()) << "an unreadable frame opens nothing";
    picker().replace(nullptr);
    EXPECT_FALSE(picker().panel());
}

TEST_F(SnapPickerTest, PickingAnApplicationRecordsUsageAtOnceAndHandsOverTheLaunch) {
    offerApps({{"/apps/maps.desktop", "org.example.maps", "Maps", "maps"}});
    desktop.installedApplications().staged = {{"org.example.maps", "Maps", "maps", "/apps/maps.desktop"}};
    showRecording();
    // Index 3 is Maps: the three window cards come first.
    model().activate(model().items()[3]);
    EXPECT_THAT(desktop.installedApplications().launches, ElementsAre("org.example.maps"));
    EXPECT_NEAR(UsageTracker::shared().scores().at("org.example.maps").score, 3.0, 1e-9);
    // The simulated launch opens no window here, so the placer is still searching. The usage was
    // recorded at the pick and does not wait for that search.
    EXPECT_TRUE(placed.empty()) << "the launch places later, once its window exists";
    advance(0.06);
    EXPECT_FALSE(picker().panel());
}

// Destroys the picker while it is open. Its key capture and click monitor have to go with it, and
// a timer that fires later must not reach it.
TEST_F(SnapPickerTest, AGoneControllerLeavesNothingBehind) {
    showRecording();
    resetSharedInstances();
    EXPECT_EQ(desktop.input().tapCount(), 0u);
    EXPECT_EQ(clickMonitors(), 0);
    EXPECT_FALSE(key(kReturn));
    advance(1);
    EXPECT_TRUE(placed.empty());
}

} // namespace
} // namespace halvorin

namespace halvorin {
namespace {

// Opening a picker asks for the list of windows, and wantPreviews() names the cards in view. A
// capture starts once both are known, and its picture lands in the model's thumbnails under the
// card's id.
class LivePreviewsTest : public SnapPickerTest {
protected:
    sim::SimWindowCapture& capture() { return desktop.windowCapture(); }
    // Returns null both when a card has no thumbnail and when the thumbnail is not a captured
    // picture, so a card that kept its icon reads as null.
    const platform::CapturedImage* preview(const sim::Window& w) {
        auto it = model().thumbnails().find(cardFor(w).id);
        if (it == model().thumbnails().end()) return nullptr;
        auto* image = dynamic_cast<const CapturedPickerImage*>(it->second.get());
        return image ? image->picture.get() : nullptr;
    }
    // A picker whose view shows every card, as a tall one does.
    void showAllInView() {
        showRecording();
        std::vector<int> ids;
        for (const auto& item : model().items())
            if (item.window) ids.push_back(item.id);
        // Called before the list of windows has arrived, so the model's wishes must be kept until
        // it does.
        model().wantPreviews(ids);
    }
};

TEST_F(LivePreviewsTest, EachCardGetsItsPictureAsItsCaptureFinishes) {
    // Wider than the 640 limit, to test the scaling: 640 / 1600 = 0.4, and 0.4 × 1000 = 400 for
    // the height.
    mail->frame = Rect(0, 25, 1600, 1000);
    // Mail is in front but finishes last, at 0.1 s against 0.03 s for notes. Pictures that waited
    // for each other would show neither at 0.03 s.
    capture().setWindowDelay(mail->number, 0.1);
    capture().setWindowDelay(notes->number, 0.03);
    capture().failWindow(terminal->number);
    showAllInView();
    EXPECT_TRUE(model().thumbnails().empty());
    desktop.mainQueue().runPending();
    // Every window card's window, concurrently, at most 640 points wide at
    // the display's scale; the editor has no card.
    ASSERT_EQ(capture().windowRequests().size(), 3u);
    for (const auto& request : capture().windowRequests()) {
        EXPECT_NE(request.number, editor->number);
        EXPECT_EQ(request.maxPixelWidth, static_cast<int>(640 * screen.scale));
    }

    advance(0.03);
    EXPECT_EQ(model().thumbnails().size(), 1u);
    ASSERT_TRUE(preview(*notes));
    // The simulated capture paints each window in a colour taken from its number, so this proves
    // that the picture went to the right card.
    EXPECT_EQ(preview(*notes)->pixel(0, 0), sim::SimWindowCapture::colourOf(notes->number));
    advance(0.07);
    ASSERT_TRUE(preview(*mail));
    EXPECT_EQ(preview(*mail)->width, static_cast<int>(640 * screen.scale)) << "capped, its shape kept";
    EXPECT_EQ(preview(*mail)->height, static_cast<int>(400 * screen.scale));
    EXPECT_FALSE(preview(*terminal)) << "a failed capture keeps the icon";
    EXPECT_EQ(model().thumbnails().size(), 2u);
}

// The cards still ask for previews here. With capture off not even the list may be requested, and
// the cards keep their icons.
TEST_F(LivePreviewsTest, WithoutCaptureNothingIsAsked) {
    capture().setAvailable(false);
    showAllInView();
    advance(0.5);
    EXPECT_FALSE(model().previewsEnabled);
    EXPECT_TRUE(model().thumbnails().empty());
    EXPECT_EQ(capture().listRequests(), 0);
    EXPECT_TRUE(capture().windowRequests().empty());
}

TEST_F(LivePreviewsTest, AClosedOrReplacedShowingGivesUpItsCaptures) {
    // The delay applies to the list and then to each picture, so a showing needs 0.1 s to start
    // its captures and 0.2 s to have them.
    capture().setDelay(0.1);
    showAllInView();
    // A weak reference, so the test does not keep the model alive itself and can see whether a
    // running capture does.
    std::weak_ptr<PickerModel> first = picker().model();
    advance(0.1); // the list arrives and the captures start
    ASSERT_EQ(capture().windowRequests().size(), 3u);
    // A new showing replaces the first before any picture arrived.
    showAllInView();
    advance(0.2);
    EXPECT_TRUE(first.expired()) << "the first model is released";
    EXPECT_EQ(capture().cancelledAnswers(), 3) << "the first showing's pictures are never delivered";
    EXPECT_EQ(model().thumbnails().size(), 3u) << "the second showing's are";

    // Closing gives up the captures still running.
    showAllInView();
    // Between the list at 0.1 s and the pictures at 0.2 s, so the dismissal meets three running
    // captures. With the three from before that makes six.
    advance(0.15);
    picker().dismiss(false);
    advance(0.2);
    EXPECT_EQ(capture().cancelledAnswers(), 6);
}

TEST_F(LivePreviewsTest, OnlyTheCardsInViewAreCapturedEachOnceAsTheyComeIntoView) {
    showRecording();
    advance(0.1);
    EXPECT_EQ(capture().listRequests(), 1) << "the list of windows is asked for at once";
    EXPECT_TRUE(capture().windowRequests().empty()) << "no card in view yet";

    // Wanted before the list came, and after; wanted again, not asked again.
    showRecording();
    model().wantPreviews({cardFor(*notes).id});
    EXPECT_TRUE(capture().windowRequests().empty());
    desktop.mainQueue().runPending();
    ASSERT_EQ(capture().windowRequests().size(), 1u);
    EXPECT_EQ(capture().windowRequests()[0].number, notes->number);
    // Notes is already being captured, so only mail is added. The list is here by now, and the
    // request goes out at once without a turn of the queue.
    model().wantPreviews({cardFor(*notes).id, cardFor(*mail).id});
    ASSERT_EQ(capture().windowRequests().size(), 2u);
    EXPECT_EQ(capture().windowRequests()[1].number, mail->number);
    model().wantPreviews({cardFor(*mail).id});
    advance(0.1);
    EXPECT_EQ(capture().windowRequests().size(), 2u);
    EXPECT_TRUE(preview(*notes));
    EXPECT_TRUE(preview(*mail));
    EXPECT_FALSE(preview(*terminal)) << "never in view";
}

// run() may be called again and again: a call during a running warm-up does nothing, and one after
// it has ended prepares again.
TEST_F(LivePreviewsTest, WarmUpRunsOneAtATime) {
    capture().setPrepareDelay(0.5);
    CaptureWarmUp::run();
    CaptureWarmUp::run();
    EXPECT_EQ(capture().prepareCount(), 1);
    EXPECT_TRUE(CaptureWarmUp::running());
    advance(0.5);
    EXPECT_FALSE(CaptureWarmUp::running());
    CaptureWarmUp::run();
    EXPECT_EQ(capture().prepareCount(), 2) << "after it ended, a new one starts";
    // Lets the second warm-up end, so the next call is turned away for the missing capture and not
    // because one is still running.
    advance(0.5);
    capture().setAvailable(false);
    CaptureWarmUp::run();
    EXPECT_EQ(capture().prepareCount(), 2) << "nothing without capture";
}

} // namespace
} // namespace halvorin
