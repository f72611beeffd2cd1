// The picker model on the simulated desktop: the keys built from its cards, key presses and clicks turned into picks,
// copies and cancels, and the published state.
#include "picker/PickerModel.h"
#include "support/EngineFixture.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace halvorin {
namespace {

using Field = PickerModel::Field;

// A pasteboard that counts how often it is read.
class CountingPasteboard final : public platform::Pasteboard {
public:
    // Only reads are counted, so a case can prove that a key left the pasteboard alone. Writing
    // through setString() does not change the count.
    std::optional<std::string> string() override {
        ++reads;
        return text;
    }
    void setString(const std::string& t) override { text = t; }
    std::optional<std::string> text;
    int reads = 0;
};

class TestImage final : public PickerImage {
public:
    Size size() const override { return {320, 200}; }
};

// Without characters the press stands for a key that is known by its code alone, such as an arrow
// or Return.
KeyPress press(int code, std::uint64_t flags = 0, std::optional<std::string> characters = std::nullopt) {
    return {code, flags, std::move(characters)};
}
// The code is 1 whatever the character, so tests using this depend on the model taking typed text
// and digits from the characters and not from the key code.
KeyPress typed(std::string characters, std::uint64_t flags = 0) { return press(1, flags, std::move(characters)); }

// Tests build a model with makeModel() and drive it through handleKey(), activate() or the
// setters. What leaves the model arrives in `picks` and `cancels`, or in an observer. What stays
// inside is read from keys() and visible().
class PickerModelTest : public test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        addStandardScreen();
        addApp(201, "Mail");
        addApp(202, "Safari");
        mail = window(desktop.addWindow(201, Rect(0, 25, 700, 800), "Inbox"));
        // The empty title is deliberate: it shows what label a card gets when its window has no
        // title.
        safari = window(desktop.addWindow(202, Rect(700, 25, 700, 800), ""));
    }
    static AXWindowRef window(sim::Window& w) { return AXWindow::make(w.element(), w.pid); }

    // Two windows (the first suggested), two applications and the browse
    // tile. With an empty query the visible cards are 0, 1 and 4.
    std::vector<PickerItem> standardItems() const {
        // Each id equals the item's position, so the lists of ids in the tests can be read as
        // positions in this list. The two applications are the cards that stay hidden until there
        // is a query or the picker is browsing.
        return {
            PickerItem::windowItem(0, mail, "Inbox", "Mail", std::make_shared<TestImage>(), true, "org.example.mail"),
            PickerItem::windowItem(1, safari, "", "Safari", nullptr, false, "org.example.safari"),
            PickerItem::applicationItem(2, "Maps", "org.example.maps", "/usr/share/applications/maps.desktop"),
            PickerItem::applicationItem(3, "Music", "org.example.music", "/usr/share/applications/music.desktop"),
            PickerItem::browseTile(4)};
    }

    // A model whose callbacks record what they were given.
    std::unique_ptr<PickerModel> makeModel(std::vector<PickerItem> items, platform::Pasteboard& pasteboard) {
        // The model refers to the given pasteboard and does not copy it, so the pasteboard must
        // outlive the model. The 1 is the number of suggested cards.
        auto model = std::make_unique<PickerModel>(std::move(items), 1, pasteboard);
        model->onPick = [this](const PickerItem& item) { picks.push_back(item.id); };
        model->onCancel = [this] { ++cancels; };
        return model;
    }
    static std::vector<int> ids(const std::vector<const PickerItem*>& items) {
        std::vector<int> out;
        for (const auto* item : items) out.push_back(item->id);
        return out;
    }

    AXWindowRef mail, safari;
    CountingPasteboard pasteboard;
    std::vector<int> picks;
    int cancels = 0;
};

TEST_F(PickerModelTest, BuildsItsKeysFromTheItems) {
    auto model = makeModel(standardItems(), pasteboard);
    const PickerKeys& keys = model->keys();
    EXPECT_EQ(keys.labels(), (std::vector<std::string>{"Mail Inbox", "Safari ", "Maps", "Music", "Open an app…"}))
        << "an empty title leaves the name and a space";
    // Ids 2 and 3 are the applications. Being search-only is what keeps them out of the first
    // visible() list below.
    EXPECT_EQ(keys.searchOnly(), (std::set<int>{2, 3}));
    EXPECT_EQ(keys.searchOnlyLimit(), 4u);
    EXPECT_EQ(keys.browseTile(), 4);
    EXPECT_EQ(keys.browseLimit(), 12u);
    EXPECT_EQ(keys.query, "");
    EXPECT_EQ(keys.selected, 0);
    EXPECT_FALSE(keys.allSelected);
    EXPECT_FALSE(keys.browsing);

    EXPECT_EQ(model->title, "Choose a window for this side");
    EXPECT_FALSE(model->previewsEnabled);
    EXPECT_FALSE(model->appeared());
    EXPECT_EQ(model->pickedID(), std::nullopt);
    // kDistantPast stands for "never edited", so lastEdit() needs no optional.
    EXPECT_EQ(model->lastEdit(), PickerModel::kDistantPast);
    EXPECT_TRUE(model->thumbnails().empty());
    EXPECT_EQ(model->suggestedCount(), 1);
    EXPECT_EQ(&model->pasteboard(), &pasteboard);

    EXPECT_EQ(ids(model->visible()), (std::vector<int>{0, 1, 4}));
    // The letters go in one press at a time, as typing does, and the query grows with each.
    // Matching ignores case: "mail in" finds the label "Mail Inbox".
    for (const char* query : {"m", "a", "i", "l", " ", "i", "n"}) model->handleKey(typed(query));
    EXPECT_EQ(model->keys().query, "mail in");
    EXPECT_EQ(ids(model->visible()), (std::vector<int>{0})) << "Mail Inbox matches mail in";
}

// The kinds are told apart by which fields are set. A window card has a window and no appURL, an
// application card has an appURL and no window or title, and the browse tile has neither but
// carries its own flag.
TEST_F(PickerModelTest, ItemKindsAsTheControllerBuildsThem) {
    const auto items = standardItems();
    EXPECT_TRUE(items[0].window);
    EXPECT_EQ(items[0].title, "Inbox");
    EXPECT_TRUE(items[0].icon);
    EXPECT_TRUE(items[0].usualPartner);
    EXPECT_FALSE(items[0].appURL);
    EXPECT_FALSE(items[2].window);
    EXPECT_EQ(items[2].appURL, "/usr/share/applications/maps.desktop");
    EXPECT_EQ(items[2].bundleID, "org.example.maps");
    EXPECT_TRUE(items[2].title.empty());
    EXPECT_FALSE(items[2].icon);
    EXPECT_TRUE(items[4].isBrowseTile);
    EXPECT_EQ(items[4].appName, "Open an app…");
    EXPECT_FALSE(items[4].bundleID);
    EXPECT_FALSE(items[4].appURL);
}

// Each row starts with a fresh model and pasteboard, plays its presses in order, and then compares
// everything a key can change. A row therefore also proves what its keys leave alone.
TEST_F(PickerModelTest, KeyPresses) {
    using namespace keycode;
    using namespace modifier;
    struct Case {
        const char* what;
        std::vector<KeyPress> presses;
        std::optional<std::string> pasteboardBefore;
        // What handleKey() gave for the last press only. True means the key is taken by the
        // picker, and false lets it go on to others.
        bool lastReturns;
        std::vector<int> picks;
        int cancels;
        std::string query;
        // A position among the visible cards, not an item id. Shift-Tab from 0 wraps to 2, the
        // last of three visible cards, whose id is 4.
        int selected;
        bool browsing;
        std::optional<std::string> pasteboardAfter;
        // Tells a paste that found nothing (one read) from a key that never looked (no read).
        int pasteboardReads;
    };
    // Digits count visible cards from one: "2" picks the second, id 1, while "3" is the browse
    // tile and opens the applications. Browsing starts again with the selection at 0. Pasting
    // stops at the line break, so "Inbox\nOutbox" gives "Inbox". Option-Delete turns "a b" into "a
    // ", keeping the space. Command-C without a select-all is still taken by the picker, but the
    // old pasteboard text stays.
    const std::vector<Case> cases{
        {"Return picks the selected window", {press(kReturn)}, {}, true, {0}, 0, "", 0, false, {}, 0},
        {"Control-Return picks too", {press(kReturn, kControl)}, {}, true, {0}, 0, "", 0, false, {}, 0},
        {"a digit picks", {typed("2")}, {}, true, {1}, 0, "", 0, false, {}, 0},
        {"Return on the browse tile opens the applications",
         {press(kDownArrow), press(kDownArrow), press(kReturn)},
         {},
         true,
         {},
         0,
         "",
         0,
         true,
         {},
         0},
        {"its digit does the same", {typed("3")}, {}, true, {}, 0, "", 0, true, {}, 0},
        {"Escape cancels", {press(kEscape)}, {}, true, {}, 1, "", 0, false, {}, 0},
        {"Escape leaves a search first", {typed("m"), press(kEscape)}, {}, true, {}, 0, "", 0, false, {}, 0},
        {"Shift-Tab steps back", {press(kTab, kShift)}, {}, true, {}, 0, "", 2, false, {}, 0},
        {"Command-V pastes the first line",
         {press(kV, kCommand, "v")},
         "Inbox\nOutbox",
         true,
         {},
         0,
         "Inbox",
         0,
         false,
         "Inbox\nOutbox",
         1},
        {"Command-V with an empty pasteboard", {press(kV, kCommand, "v")}, {}, true, {}, 0, "", 0, false, {}, 1},
        {"Control-V reads nothing and is not ours",
         {press(kV, kControl, "v")},
         "x",
         false,
         {},
         0,
         "",
         0,
         false,
         "x",
         0},
        {"Command-A, Command-C copies",
         {typed("m"), typed("a"), press(kA, kCommand, "a"), press(kC, kCommand, "c")},
         {},
         true,
         {},
         0,
         "ma",
         0,
         false,
         "ma",
         0},
        {"Command-A, Command-X cuts",
         {typed("m"), press(kA, kCommand, "a"), press(kX, kCommand, "x")},
         "old",
         true,
         {},
         0,
         "",
         0,
         false,
         "m",
         0},
        {"Command-C without select-all copies nothing",
         {typed("m"), press(kC, kCommand, "c")},
         "old",
         true,
         {},
         0,
         "m",
         0,
         false,
         "old",
         0},
        {"Command with Control is Command",
         {typed("m"), press(kA, kCommand | kControl, "a"), press(kDelete)},
         {},
         true,
         {},
         0,
         "",
         0,
         false,
         {},
         0},
        {"Option-Delete removes a word",
         {typed("a"), typed(" "), typed("b"), press(kDelete, kOption)},
         {},
         true,
         {},
         0,
         "a ",
         0,
         false,
         {},
         0},
        {"a function key is not ours", {press(96)}, {}, false, {}, 0, "", 0, false, {}, 0},
        {"Command-Return is not ours", {press(kReturn, kCommand)}, {}, false, {}, 0, "", 0, false, {}, 0},
    };
    for (const auto& c : cases) {
        picks.clear();
        cancels = 0;
        // Assigned in place, which sets the read count back to zero and keeps the address the
        // model is given below.
        pasteboard = CountingPasteboard();
        pasteboard.text = c.pasteboardBefore;
        auto model = makeModel(standardItems(), pasteboard);
        bool returned = false;
        for (const auto& p : c.presses) returned = model->handleKey(p);
        EXPECT_EQ(returned, c.lastReturns) << c.what;
        EXPECT_EQ(picks, c.picks) << c.what;
        EXPECT_EQ(cancels, c.cancels) << c.what;
        EXPECT_EQ(model->keys().query, c.query) << c.what;
        EXPECT_EQ(model->keys().selected, c.selected) << c.what;
        EXPECT_EQ(model->keys().browsing, c.browsing) << c.what;
        EXPECT_EQ(pasteboard.text, c.pasteboardAfter) << c.what;
        EXPECT_EQ(pasteboard.reads, c.pasteboardReads) << c.what;
    }
}

// lastEdit() must move when the query's text changes and stay put for moves, copies and a delete
// on an empty query.
TEST_F(PickerModelTest, LastEditFollowsChangesOfTheQueryOnly) {
    auto model = makeModel(standardItems(), pasteboard);
    const double start = desktop.mainQueue().wallClock();
    struct Step {
        KeyPress key;
        bool edits;
    };
    // The copy ends the select-all, so the next "a" makes "ma" and does not replace the text.
    // Delete leaves "m", and Escape still has something to empty, which is why it counts as an
    // edit. The Delete after it finds nothing.
    const std::vector<Step> steps{
        {typed("m"), true},
        {press(keycode::kDownArrow), false},
        {press(keycode::kTab), false},
        {press(keycode::kA, modifier::kCommand, "a"), false},
        {press(keycode::kC, modifier::kCommand, "c"), false},
        {typed("a"), true},
        {press(keycode::kDelete), true},
        {press(keycode::kEscape), true},
        {press(keycode::kDelete), false}, // already empty
        {press(keycode::kDownArrow), false},
        {press(keycode::kDownArrow), false},
        {press(keycode::kReturn), false}, // the browse tile: browsing, the query stays empty
    };
    double expected = PickerModel::kDistantPast;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        // A second passes before each key, so every edit has its own time and a key that wrongly
        // counted as an edit would show.
        advance(1);
        model->handleKey(steps[i].key);
        if (steps[i].edits) expected = desktop.mainQueue().wallClock();
        EXPECT_EQ(model->lastEdit(), expected) << "step " << i;
    }
    EXPECT_TRUE(model->keys().browsing);
    EXPECT_GT(model->lastEdit(), start);
}

TEST_F(PickerModelTest, APickReachesTheControllerOnce) {
    auto model = makeModel(standardItems(), pasteboard);
    // Like the controller, the pick marks the model; its close comes later.
    model->onPick = [&](const PickerItem& item) {
        picks.push_back(item.id);
        // Marks the card as the controller does. The model stays alive until the later close, and
        // that gap is where further keys and clicks must do nothing.
        model->setPickedID(item.id);
    };
    EXPECT_TRUE(model->handleKey(press(keycode::kReturn)));
    EXPECT_TRUE(model->handleKey(press(keycode::kReturn))) << "still swallowed while the picker closes";
    // Without the guard this digit would pick the second card, Safari. It is taken but has no
    // effect.
    EXPECT_TRUE(model->handleKey(typed("2")));
    model->activate(model->items()[1]);
    model->activate(model->items()[2]);
    EXPECT_EQ(picks, (std::vector<int>{0}));
    EXPECT_EQ(model->pickedID(), 0);

    // A click first, then a key.
    picks.clear();
    // This model has the plain recording callback, which does not set a picked id. The Return
    // after the click is still ignored, so the model itself remembers that it has handed over a
    // pick.
    auto clicked = makeModel(standardItems(), pasteboard);
    clicked->activate(clicked->items()[2]);
    clicked->handleKey(press(keycode::kReturn));
    EXPECT_EQ(picks, (std::vector<int>{2}));
}

// The browse tile is the one card that does not lead to onPick: it switches the visible cards from
// windows to applications and keeps the model open.
TEST_F(PickerModelTest, ActivateOpensTheApplicationsFromTheTileAndPicksAnythingElse) {
    auto model = makeModel(standardItems(), pasteboard);
    std::vector<std::pair<Field, std::optional<PickerModel::Spring>>> heard;
    model->addObserver([&](Field f, std::optional<PickerModel::Spring> s) { heard.emplace_back(f, s); });

    model->activate(model->items()[4]);
    EXPECT_TRUE(picks.empty());
    EXPECT_TRUE(model->keys().browsing);
    EXPECT_EQ(ids(model->visible()), (std::vector<int>{2, 3}));
    // One notice only. Opening the applications leaves the query as it was, so there is none for
    // lastEdit.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].first, Field::keys);
    // The change carries a spring so that views can animate it. Compare startBrowsing(), which
    // publishes none.
    EXPECT_EQ(heard[0].second, (PickerModel::Spring{0.3, 0.85}));

    std::optional<PickerItem> given;
    // Keeps a copy of the whole item, because the controller needs the appURL to launch and not
    // just the id.
    model->onPick = [&](const PickerItem& item) { given = item; };
    model->activate(model->items()[2]);
    ASSERT_TRUE(given);
    EXPECT_EQ(given->id, 2);
    EXPECT_EQ(given->appURL, "/usr/share/applications/maps.desktop");
}

// A view redraws from these notices, so each change must name the right field. None of the changes
// made here carries a spring.
TEST_F(PickerModelTest, ObserversHearEveryPublishedChange) {
    auto model = makeModel(standardItems(), pasteboard);
    std::vector<Field> heard;
    const auto token = model->addObserver([&](Field f, std::optional<PickerModel::Spring> s) {
        EXPECT_FALSE(s);
        heard.push_back(f);
    });
    // Hands over what was heard and leaves the list empty, so each expectation covers just the
    // action before it.
    auto take = [&] { return std::exchange(heard, {}); };

    model->handleKey(press(keycode::kDownArrow));
    EXPECT_EQ(take(), std::vector<Field>{Field::keys});
    // Typing changes two published values, and keys is announced before lastEdit.
    model->handleKey(typed("m"));
    EXPECT_EQ(take(), (std::vector<Field>{Field::keys, Field::lastEdit}));
    model->handleKey(press(96));
    EXPECT_EQ(take(), std::vector<Field>{Field::keys}) << "an unused key still ends a select-all";
    model->select(2);
    EXPECT_EQ(model->keys().selected, 2);
    EXPECT_EQ(take(), std::vector<Field>{Field::keys});
    model->setAppeared(true);
    EXPECT_TRUE(model->appeared());
    EXPECT_EQ(take(), std::vector<Field>{Field::appeared});
    model->setPickedID(1);
    EXPECT_EQ(model->pickedID(), 1);
    EXPECT_EQ(take(), std::vector<Field>{Field::pickedID});
    auto image = std::make_shared<TestImage>();
    model->setThumbnail(0, image);
    EXPECT_EQ(model->thumbnails().at(0), image);
    EXPECT_EQ(take(), std::vector<Field>{Field::thumbnails});

    model->removeObserver(token);
    // This key would have published both keys and lastEdit, as "m" did above.
    model->handleKey(typed("x"));
    EXPECT_TRUE(heard.empty());
}

// With no window to offer, the controller shows the applications from the start. The browse tile
// leaves the visible cards, and Return picks the first application.
TEST_F(PickerModelTest, TheControllerCanOpenItOnTheApplications) {
    auto model = makeModel({PickerItem::applicationItem(0, "Maps", "org.example.maps", "maps.desktop"),
                            PickerItem::applicationItem(1, "Music", "org.example.music", "music.desktop"),
                            PickerItem::browseTile(2)},
                           pasteboard);
    int animated = 0;
    // Adds one for each notice with a spring, so zero means that startBrowsing() changed the state
    // without asking for animation.
    model->addObserver([&](Field, std::optional<PickerModel::Spring> s) { animated += s.has_value(); });
    model->startBrowsing();
    EXPECT_EQ(animated, 0) << "before the panel shows: no animation";
    EXPECT_EQ(ids(model->visible()), (std::vector<int>{0, 1}));
    EXPECT_TRUE(model->handleKey(press(keycode::kReturn)));
    EXPECT_EQ(picks, std::vector<int>{0});
}

// With no cards there is nothing to step to, so the selection has to stay at 0 and not wrap to -1
// or divide by a count of zero. The keys are still taken, and Escape remains the way out.
TEST_F(PickerModelTest, AModelWithoutItems) {
    auto model = makeModel({}, pasteboard);
    EXPECT_TRUE(model->visible().empty());
    for (int code : {keycode::kTab, keycode::kLeftArrow, keycode::kRightArrow, keycode::kUpArrow, keycode::kDownArrow,
                     keycode::kReturn, keycode::kKeypadEnter}) {
        EXPECT_TRUE(model->handleKey(press(code))) << code;
        EXPECT_EQ(model->keys().selected, 0) << code;
    }
    EXPECT_TRUE(picks.empty());
    EXPECT_TRUE(model->handleKey(press(keycode::kEscape)));
    EXPECT_EQ(cancels, 1);
}

TEST_F(PickerModelTest, ACallbackMayDropTheModel) {
    // The controller drops its model when it closes; nothing may touch the
    // model after the callback that dropped it.
    std::unique_ptr<PickerModel> model = makeModel(standardItems(), pasteboard);
    model->onPick = [&](const PickerItem& item) {
        // Destroys the model while its own handleKey() is running. The next line uses the item and
        // the `this` captured by the lambda, so both the item and the callback must be held
        // outside the model during the call.
        model.reset();
        picks.push_back(item.id); // the item given must outlive the model
    };
    EXPECT_TRUE(model->handleKey(press(keycode::kReturn)));
    EXPECT_FALSE(model);

    model = makeModel(standardItems(), pasteboard);
    // The same rule for cancelling: handleKey() must still return true without reading any member
    // after this callback.
    model->onCancel = [&] { model.reset(); };
    EXPECT_TRUE(model->handleKey(press(keycode::kEscape)));
    EXPECT_FALSE(model);

    model = makeModel(standardItems(), pasteboard);
    model->onPick = [&](const PickerItem& item) {
        model.reset();
        picks.push_back(item.id); // the item given must outlive the model
    };
    // The argument refers to an item inside the model, which the callback destroys. activate()
    // therefore has to keep its own copy of the item before it calls out.
    model->activate(model->items()[1]);
    EXPECT_FALSE(model);
    EXPECT_EQ(picks, (std::vector<int>{0, 1}));
}

TEST_F(PickerModelTest, CopiesGoToTheGeneralPasteboardByDefault) {
    // No pasteboard is given, so the model falls back to the desktop's. Select-all has to come
    // before the copy, since Command-C takes the query only when all of it is selected.
    PickerModel model(standardItems(), 0);
    EXPECT_EQ(&model.pasteboard(), &desktop.pasteboard());
    model.handleKey(typed("m"));
    model.handleKey(press(keycode::kA, modifier::kCommand, "a"));
    model.handleKey(press(keycode::kC, modifier::kCommand, "c"));
    EXPECT_EQ(desktop.pasteboard().string(), "m");
}

} // namespace
} // namespace halvorin
