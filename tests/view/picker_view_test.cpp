// The picker view as painted: its sections for each rule, the number badges,
// the empty states, the caret, the entrance and exit, and which card the
// pointer is over; rendered off screen on the simulated desktop's clock, the
// renders kept as PNGs in the build folder.
#include "views/PickerView.h"

#include "picker/PickerPresentation.h"
#include "support/EngineFixture.h"
#include "support/QtTestApp.h"
#include "views/QtPickerImage.h"
#include "views/QtPickerViews.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <set>

// Qt's font database keeps a fontconfig pattern for the life of the
// process; it is not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace halvorin::views {
namespace {

using ::testing::ElementsAre;

// The palette's highlight and the colour the pixel tests look for. The caret test relies on its
// low red and high blue (under 60 and over 180), so a new accent must keep both or that test's
// thresholds must change with it.
const QColor kAccent(0, 110, 220);
const QColor kText(24, 24, 28);
const QSize kSize(1000, 760);

// Fixes the roles the pixel tests depend on, so that the desktop's theme cannot move a threshold.
// The sheet at 238 and the text at about 26 lie well to either side of the lightness limits of 150
// and 160 used below.
QPalette lightPalette() {
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Window, QColor(238, 238, 240));
    palette.setColor(QPalette::WindowText, kText);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Highlight, kAccent);
    return palette;
}

// Writes a render for a person to look at. The results of mkpath and save are dropped, so a failed
// write fails no test, and a repeated name replaces the earlier picture.
void keep(const QImage& image, const QString& name) {
    QDir().mkpath(HALVORIN_RENDER_DIR);
    image.save(QString(HALVORIN_RENDER_DIR) + "/" + name);
}

// A square icon: a rounded tile in one colour.
PickerImageRef tileIcon(QColor color) {
    QImage image(152, 152, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the tile leaves a margin of 10 pixels and its
    // rounded corners uncovered, so the image is cleared first.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(QRectF(10, 10, 132, 132), 30, 30);
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawEllipse(QRectF(46, 46, 60, 60));
    return std::make_shared<QtPickerImage>(image, 2.0);
}

// A stand-in for a window's live preview: a title bar and some lines of text.
PickerImageRef screenshot() {
    QImage image(640, 400, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(250, 250, 250));
    QPainter p(&image);
    p.fillRect(0, 0, 640, 36, QColor(220, 222, 226));
    // Line lengths vary without a random source, so the picture is the same on every run: i = 3
    // gives 200 + 291 = 491 pixels, i = 4 wraps to 200 + 28 = 228. The longest possible ends at 30
    // + 559 = 589, inside the 640 pixels of the image.
    for (int i = 0; i < 12; ++i) p.fillRect(30, 60 + i * 26, 200 + (i * 97) % 360, 10, QColor(120, 130, 150));
    return std::make_shared<QtPickerImage>(image, 2.0);
}

// Each test builds a model with makeModel, gives it to makeView, moves the simulated clock with
// advance and then reads pixels, frames or repaint regions. Picks and preview requests reach the
// fixture through the model's callbacks, so a model must not call them after the test has ended.
class PickerViewTest : public test::EngineFixture {
protected:
    // The base fixture is set up first because the applications and windows below are added to its
    // desktop. The QApplication must exist before a test makes its first widget.
    void SetUp() override {
        EngineFixture::SetUp();
        test::qtApp<QApplication>();
        addStandardScreen();
        // Twelve applications with one window each, as processes 100 to 111. windows[i] belongs to
        // process 100 + i and is the window behind card i in makeModel, so a deck can ask for
        // twelve windows at most.
        for (int i = 0; i < 12; ++i) {
            addApp(100 + i, "App");
            windows.push_back(AXWindow::make(desktop.addWindow(100 + i, Rect(0, 0, 100, 100)).element(), 100 + i));
        }
    }

    // What a test wants in its picker. suggested counts cards from the front of the window list;
    // the applications and the tile follow the windows in the item list, though the picker may
    // hold them back until a search or browsing.
    struct Deck {
        int windows = 0;
        int suggested = 0;
        std::vector<std::string> apps;
        bool browseTile = false;
    };
    // Window cards with varied titles and icons, then application cards and the tile.
    std::shared_ptr<PickerModel> makeModel(const Deck& deck) {
        // Application name, then window title. Tests lean on the order: row 0 gives the label
        // "Mail, Inbox — 3 unread", row 4 is the one window that matches "release", and row 5 has
        // an empty title, so its label is "Files" alone.
        static const char* names[][2] = {{"Mail", "Inbox — 3 unread"},
                                         {"Terminal", "~/src/halvorin"},
                                         {"Notes", "Notes"},
                                         {"Editor", "PickerView.cpp — halvorin"},
                                         {"Browser", "Release notes"},
                                         {"Files", ""},
                                         {"Calendar", "Week 51"},
                                         {"Music", "Now playing"},
                                         {"Chat", "Team"},
                                         {"Photos", "Holiday"},
                                         {"Maps", "Route"},
                                         {"Books", "Chapter 4"}};
        static const QColor colors[] = {QColor(52, 120, 246), QColor(40, 40, 44),  QColor(255, 196, 0),
                                        QColor(88, 86, 214),  QColor(255, 59, 48), QColor(90, 200, 250)};
        std::vector<PickerItem> items;
        for (int i = 0; i < deck.windows; ++i) {
            // Windows 3, 7 and 11 take the placeholder and the others a coloured tile, so renders
            // of larger decks show both kinds of icon.
            PickerImageRef icon = i % 4 == 3 ? QtPickerViews::placeholderIcon() : tileIcon(colors[i % 6]);
            // An item's id is its position in the full list, read before the item is added. Two
            // windows, two applications and the tile get ids 0, 1, 2, 3 and 4. While the
            // applications are held back the tile is visible card 2 but still has id 4, so an id
            // and a visible index can be used for each other just for the leading windows.
            items.push_back(PickerItem::windowItem(static_cast<int>(items.size()), windows[static_cast<std::size_t>(i)],
                                                   names[i][1], names[i][0], icon, i == 1,
                                                   "org.example." + std::string(names[i][0])));
        }
        for (const auto& app : deck.apps)
            items.push_back(PickerItem::applicationItem(static_cast<int>(items.size()), app, "org.example.app." + app,
                                                        "/apps/" + app + ".desktop"));
        if (deck.browseTile) items.push_back(PickerItem::browseTile(static_cast<int>(items.size())));
        auto model = std::make_shared<PickerModel>(std::move(items), deck.suggested);
        // The callbacks keep a plain pointer to the fixture, which outlives the models because
        // those are locals of the test bodies. Ids are recorded in the order of the picks.
        model->onPick = [this](const PickerItem& item) { picks.push_back(item.id); };
        model->onEnablePreviews = [this] { ++previewRequests; };
        return model;
    }

    // Builds a view at kSize with the fixed palette. With appear set, the entrance has already run
    // to its end, so the test starts from a still picture; without it, the test starts the
    // entrance itself through setAppeared.
    std::unique_ptr<PickerView> makeView(std::shared_ptr<PickerModel> model, bool appear = true) {
        auto view = std::make_unique<PickerView>(std::move(model));
        view->setPalette(lightPalette());
        view->resize(kSize);
        // Shown (off screen), so that it lays itself out at once, as in its panel.
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->show();
        if (appear) {
            // The parameter was moved into the view, so the model is reached through the view from
            // here on. One simulated second is longer than the whole entrance.
            view->model()->setAppeared(true);
            advance(1.0);
        }
        return view;
    }

    // Paints the view's present state without moving the clock, so two calls in a row show the
    // same moment of an animation.
    QImage render(PickerView& view) {
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // DrawChildren leaves out the DrawWindowBackground flag. The widget's background is
        // therefore not filled in behind the sheet, and its rounded corners can be checked for
        // transparency.
        view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        // In the premultiplied format the colour channels are scaled by alpha; the plain one gives
        // the tests true colours where the sheet is half faded.
        return image.convertToFormat(QImage::Format_ARGB32);
    }

    // A point on the number badge's disc (7 points into the preview, 10 into
    // the card, 20 across), left of the digit.
    static QPoint badgeCentre(const QRectF& card) {
        // A card at (100, 200) gives (121, 227): the disc spans x from 117 to 137, so this is 6
        // points left of its middle, clear of the digit but still on the disc.
        return QPoint(static_cast<int>(card.left() + 10 + 7 + 4), static_cast<int>(card.top() + 10 + 7 + 10));
    }
    // QColor drops the alpha of the pixel, so a fully clear pixel reads as black and counts as
    // dark. Ask this of points on the sheet, where something opaque lies beneath.
    static bool isDark(const QImage& image, QPoint p) { return QColor(image.pixel(p)).lightness() < 150; }

    void type(PickerModel& model, const std::string& text) {
        // One key press for each byte, so the text must be ASCII; a longer UTF-8 character would
        // arrive in pieces. An empty text sends nothing, which lets table cases leave the query
        // blank.
        for (char c : text) model.handleKey(KeyPress{1, 0, std::string(1, c)});
    }
    // Sends the event straight to the view and returns once it is handled, so its effect can be
    // checked on the next line. As Qt expects, the held buttons are those after the event: left
    // for a press, none for a release or a plain move.
    void mouse(PickerView& view, QEvent::Type type, QPointF at) {
        QMouseEvent event(type, at, view.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &event);
    }

    std::vector<AXWindowRef> windows;
    std::vector<int> picks;
    int previewRequests = 0;
};

TEST_F(PickerViewTest, EachSectionRuleShowsItsSectionsWithBadgesAcrossThem) {
    // cards is the number of visible cards, which differs from the number of items when the
    // section rule holds some back.
    struct Case {
        const char* name;
        Deck deck;
        std::string query;
        bool browse;
        std::vector<std::string> sections;
        int cards;
    };
    // In "suggested" five windows and the tile make 6 cards, with Maps and Music held back. In
    // "browsing" the five applications replace the windows and the tile. In "query", "ma" finds
    // the Mail window, Maps and Mail Merge, which makes 3. "all_suggested" keeps its second title
    // although no card is left for that section.
    const Case cases[] = {
        {"suggested", {5, 2, {"Maps", "Music"}, true}, "", false, {"Suggested", "Other windows"}, 6},
        {"all_suggested", {2, 2, {}, false}, "", false, {"Suggested", "Other windows"}, 2},
        {"plain", {4, 0, {}, false}, "", false, {""}, 4},
        {"browsing",
         {2, 0, {"Atlas", "Books", "Calculator", "Maps", "Music"}, true},
         "",
         true,
         {"Apps — pick one to open it here"},
         5},
        {"query", {4, 0, {"Maps", "Mail Merge"}, true}, "ma", false, {"Windows", "Open an app here"}, 3},
        {"query_apps_only", {2, 0, {"Maps"}, true}, "map", false, {"Open an app here"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = makeModel(c.deck);
        // Browsing and the query are applied before the view exists, so it is laid out from the
        // final state and no change of layout is in progress when it is painted.
        if (c.browse) model->startBrowsing();
        type(*model, c.query);
        auto view = makeView(model);
        QImage image = render(*view);
        keep(image, QString("picker_sections_%1.png").arg(c.name));

        EXPECT_EQ(view->sectionTitles(), c.sections);
        // An assertion, not an expectation, because the loop below asks for a frame for every one
        // of these cards.
        ASSERT_EQ(static_cast<int>(model->visible().size()), c.cards);
        for (int i = 0; i < c.cards; ++i) {
            auto frame = view->cardFrame(i);
            ASSERT_TRUE(frame) << "card " << i;
            if (frame->bottom() > view->bodyFrame().bottom()) continue; // scrolled out of sight
            // The badge goes with an empty query: once something is typed, digits belong to the
            // text, and the same point must show the light card instead. Browsing keeps the
            // badges.
            EXPECT_EQ(isDark(image, badgeCentre(*frame)), c.query.empty()) << "badge on card " << i;
        }
        // The sheet is drawn, with rounded corners left clear.
        EXPECT_GT(qAlpha(image.pixel(kSize.width() / 2, 8)), 200);
        EXPECT_LT(qAlpha(image.pixel(1, 1)), 20);
    }
}

// With two suggestions out of five windows, cards 0 and 1 form the first section and cards 2 to 4
// the second. Indices run on across the header, and so do the badges.
TEST_F(PickerViewTest, SuggestionsComeFirstAndNumberingRunsOnAcrossTheSections) {
    auto model = makeModel({5, 2, {}, false});
    auto view = makeView(model);
    // The second section starts below the first: card 2 is on a lower row than card 1.
    EXPECT_GT(view->cardFrame(2)->top(), view->cardFrame(1)->bottom());
    EXPECT_EQ(view->cardFrame(3)->top(), view->cardFrame(2)->top()) << "cards 3 to 5 share a row";
    QImage image = render(*view);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(isDark(image, badgeCentre(*view->cardFrame(i)))) << i;
}

TEST_F(PickerViewTest, OnlyTheFirstNineCardsCarryABadge) {
    auto model = makeModel({12, 0, {}, false});
    auto view = makeView(model);
    // Made larger than the usual size so that the cards after the first rows are painted too; the
    // test reads pixels from cards 8 and 9.
    view->resize(1200, 1000);
    QImage image = render(*view);
    keep(image, "picker_twelve_windows.png");
    EXPECT_TRUE(isDark(image, badgeCentre(*view->cardFrame(8))));
    ASSERT_TRUE(view->cardFrame(9));
    EXPECT_FALSE(isDark(image, badgeCentre(*view->cardFrame(9)))) << "the tenth card has none";
    // Indices start at 0 and the digits at 1, so index 8 is the last one with a key and index 9
    // gets an empty hint to match its missing badge.
    EXPECT_EQ(view->accessibleCardHint(8), "Press 9 to choose");
    EXPECT_EQ(view->accessibleCardHint(9), "");
    EXPECT_EQ(view->accessibleCardLabel(0), "Mail, Inbox — 3 unread");
    EXPECT_EQ(view->accessibleCardLabel(5), "Files");
}

TEST_F(PickerViewTest, EmptyStatesSayWhyThereIsNoCard) {
    // The deck is empty both times; only the query differs, which selects the wording of the
    // message.
    for (std::string query : {"", "zzz"}) {
        auto model = makeModel({0, 0, {}, false});
        type(*model, query);
        auto view = makeView(model);
        QImage image = render(*view);
        keep(image, QString("picker_empty%1.png").arg(query.empty() ? "" : "_query"));
        EXPECT_TRUE(view->sectionTitles().empty());
        EXPECT_FALSE(view->cardIndexAt(view->bodyFrame().center()));
        // The message is drawn across the middle of the body, and nothing above it.
        const QRectF body = view->bodyFrame();
        // inked counts dark pixels in a band 25 rows high around the body's middle, over its full
        // width. aboveInk samples a single row 40 points below the body's top, where a card or a
        // header would leave marks.
        int inked = 0, aboveInk = 0;
        for (int x = static_cast<int>(body.left()); x < body.right(); ++x) {
            for (int dy = -12; dy <= 12; ++dy)
                if (QColor(image.pixel(x, static_cast<int>(body.center().y()) + dy)).lightness() < 160) ++inked;
            if (QColor(image.pixel(x, static_cast<int>(body.top() + 40))).lightness() < 160) ++aboveInk;
        }
        EXPECT_GT(inked, 40) << "the message, for query '" << query << "'";
        EXPECT_EQ(aboveInk, 0);
    }
    EXPECT_EQ(PickerPresentation::emptyMessage("zzz"), "Nothing matches \u201Czzz\u201D");
}

TEST_F(PickerViewTest, ThePointerSelectsTheCardItEntersAndAClickPicksIt) {
    auto model = makeModel({6, 0, {}, false});
    auto view = makeView(model);
    const QRectF second = *view->cardFrame(1);
    // Frames are copied out before the pointer moves, so that every later position refers to the
    // layout the test started with.
    const QRectF third = *view->cardFrame(2);
    EXPECT_EQ(view->cardIndexAt(second.center()), 1);
    EXPECT_EQ(view->cardIndexAt(second.topLeft() + QPointF(1, 1)), 1) << "the inset takes hits too";
    // The point halfway between two neighbours in a row. The view must answer with no card here
    // rather than the nearest one.
    EXPECT_FALSE(view->cardIndexAt(QPointF((second.right() + third.left()) / 2, second.center().y())))
        << "the gap between cards";
    EXPECT_FALSE(view->cardIndexAt(QPointF(5, 5))) << "the sheet's edge";
    EXPECT_FALSE(view->cardIndexAt(view->filterFieldFrame().center()));

    mouse(*view, QEvent::MouseMove, second.center());
    EXPECT_EQ(model->keys().selected, 1);
    // From here the selection and the card under the pointer differ: the selection is 4 while the
    // pointer rests on card 1. The next moves show that entering a card selects it, whereas
    // staying on it or leaving it does not, so a resting mouse cannot undo the arrow keys.
    model->select(4); // the keys move the selection on
    mouse(*view, QEvent::MouseMove, second.center() + QPointF(5, 0));
    EXPECT_EQ(model->keys().selected, 4) << "moving within a card does not take it back";
    mouse(*view, QEvent::MouseMove, QPointF((second.right() + third.left()) / 2, second.center().y()));
    EXPECT_EQ(model->keys().selected, 4) << "leaving a card changes nothing";
    mouse(*view, QEvent::MouseMove, third.center());
    EXPECT_EQ(model->keys().selected, 2);

    mouse(*view, QEvent::MouseButtonPress, third.center());
    mouse(*view, QEvent::MouseButtonRelease, third.center());
    // picks holds ids, so the expected value is looked up through the visible list instead of
    // written as the index 2.
    EXPECT_THAT(picks, ElementsAre(model->visible()[2]->id));

    // The footer's button asks for previews.
    ASSERT_FALSE(view->previewsButtonFrame().isEmpty());
    // The button has a frame here because previews are off in this model; with previews on, its
    // frame is empty.
    mouse(*view, QEvent::MouseButtonPress, view->previewsButtonFrame().center());
    mouse(*view, QEvent::MouseButtonRelease, view->previewsButtonFrame().center());
    EXPECT_EQ(previewRequests, 1);
}

TEST_F(PickerViewTest, HitsFollowTheScrolledBody) {
    auto model = makeModel({12, 0, {}, false});
    auto view = makeView(model);
    view->resize(760, 520);
    ASSERT_GT(view->maxScrollOffset(), 0) << "twelve cards do not fit";
    // A point in the view's coordinates, kept from before the scroll. cardFrame follows the
    // scrolling, so asking for it again later would give another place.
    const QPointF probe = view->cardFrame(0)->center();
    view->scrollTo(view->maxScrollOffset());
    // The answer may be another card or none at all, if a gap has come under the point; both
    // differ from 0.
    EXPECT_NE(view->cardIndexAt(probe), 0);
    auto last = view->cardFrame(11);
    ASSERT_TRUE(last);
    EXPECT_EQ(view->cardIndexAt(last->center()), 11);
    keep(render(*view), "picker_scrolled.png");
}

TEST_F(PickerViewTest, WantsThePreviewsOfTheCardsInViewAsTheyComeIntoView) {
    auto model = makeModel({12, 0, {}, false});
    // Previews and the callback are set before the view is made, since showing the view already
    // sends the first requests.
    model->previewsEnabled = true;
    std::vector<std::vector<int>> asked;
    model->onPreviewsWanted = [&](const std::vector<int>& ids) { asked.push_back(ids); };
    // Shown at its size, as its panel shows it.
    auto view = std::make_unique<PickerView>(model);
    view->setPalette(lightPalette());
    // Sized before it is shown, and much lower than kSize. makeView would show the view at kSize
    // first, and the cards in sight there would be asked for before the test could shrink it.
    view->resize(760, 330);
    view->setAttribute(Qt::WA_DontShowOnScreen);
    EXPECT_TRUE(model->wantedPreviews().empty()) << "nothing before it shows";
    view->show();
    ASSERT_GT(view->maxScrollOffset(), 0);
    // In view, or a row beyond the body: the rest are not captured yet.
    auto wanted = [&](int index) {
        // Wanted previews are listed by id, so the visible index is translated first.
        const int id = model->visible()[static_cast<std::size_t>(index)]->id;
        const auto& ids = model->wantedPreviews();
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    };
    EXPECT_TRUE(wanted(0));
    EXPECT_FALSE(wanted(11)) << "the last row is out of reach";
    const std::size_t before = model->wantedPreviews().size();
    EXPECT_LT(before, 12u);

    view->scrollTo(view->maxScrollOffset());
    EXPECT_TRUE(wanted(11)) << "scrolled into view";
    // The list grows with scrolling: cards asked for earlier stay in it.
    EXPECT_GT(model->wantedPreviews().size(), before);
    // Each card asked for once, whatever the scrolling.
    view->scrollTo(0);
    // If an id were asked for twice, the total would exceed the set's size: {0, 1, 2} and then {2,
    // 3} would give 5 against 4.
    std::set<int> once;
    std::size_t total = 0;
    for (const auto& ids : asked) {
        total += ids.size();
        once.insert(ids.begin(), ids.end());
    }
    EXPECT_EQ(total, once.size());
}

TEST_F(PickerViewTest, SearchingMovesTheCardsThatStayAndFadesTheOthersOut) {
    auto model = makeModel({6, 0, {}, false});
    auto view = makeView(model);
    // Both frames are needed as they were before the query, because cardFrame gives the new layout
    // as soon as the text changes.
    const QRectF first = *view->cardFrame(0);
    const QRectF fifth = *view->cardFrame(4); // "Release notes", second row
    type(*model, "release");
    ASSERT_EQ(model->visible().size(), 1u);
    // This is where the card will come to rest, not where it is being drawn. Hits go by the same
    // place, so a click during the motion lands on the card's final position.
    const QRectF match = *view->cardFrame(0);
    EXPECT_EQ(match.left(), first.left()) << "the match takes the first place, under the \"Windows\" header";
    EXPECT_EQ(view->sectionTitles(), std::vector<std::string>{"Windows"});
    EXPECT_EQ(view->cardIndexAt(match.center()), 0) << "and takes hits there at once";
    EXPECT_FALSE(view->cardIndexAt(fifth.center()));
    EXPECT_TRUE(view->isAnimating());
    // Painted before the clock moves, so the search transition has started but has not progressed
    // yet.
    const QImage moving = render(*view);
    advance(1);
    EXPECT_FALSE(view->isAnimating());
    const QImage settled = render(*view);
    // fifth is where the matching card stood before the query, so this point lies on its old
    // badge.
    const QPoint badge = badgeCentre(fifth);
    EXPECT_NE(moving.pixel(badge), settled.pixel(badge)) << "the fifth card was still fading out";
    // The cards that left are gone: their place shows the sheet.
    EXPECT_EQ(QColor(settled.pixel(view->cardFrame(0)->center().toPoint() + QPoint(260, 0))), QColor(238, 238, 240));
}

TEST_F(PickerViewTest, TheBrowseTileOpensTheApplicationsOnAClick) {
    auto model = makeModel({2, 0, {"Maps", "Music"}, true});
    auto view = makeView(model);
    ASSERT_EQ(model->visible().size(), 3u);
    // Position 2, straight after the two windows: Maps and Music are in the model but not visible
    // until browsing starts.
    const QRectF tile = *view->cardFrame(2);
    mouse(*view, QEvent::MouseButtonPress, tile.center());
    mouse(*view, QEvent::MouseButtonRelease, tile.center());
    // The model handles the tile itself by switching to browsing; a pick is not reported for it.
    EXPECT_TRUE(picks.empty());
    EXPECT_TRUE(model->keys().browsing);
    advance(1);
    EXPECT_EQ(view->sectionTitles(), std::vector<std::string>{"Apps — pick one to open it here"});
}

TEST_F(PickerViewTest, CardsRiseInAfterThePanelAppearsAndTheSheetFadesOncePicked) {
    auto model = makeModel({3, 0, {}, false});
    // The view is shown and laid out but has not appeared, so frames are known although no card is
    // painted yet.
    auto view = makeView(model, false);
    const QPoint badge = badgeCentre(*view->cardFrame(0));
    QImage before = render(*view);
    EXPECT_FALSE(isDark(before, badge)) << "no card before the panel appeared";
    EXPECT_GT(qAlpha(before.pixel(kSize.width() / 2, 40)), 200) << "the sheet already shows";

    model->setAppeared(true);
    EXPECT_TRUE(view->isAnimating());
    // Early enough in the entrance that the picture must still differ from the settled one.
    advance(0.05);
    const QImage early = render(*view);
    advance(1);
    EXPECT_FALSE(view->isAnimating());
    QImage after = render(*view);
    EXPECT_TRUE(isDark(after, badge));
    EXPECT_NE(early, after) << "still rising after 0.05 s";

    // Starts the exit. The samples fall at 0.075 s, half of its 0.15 s, and at 0.175 s, just after
    // its end.
    model->setPickedID(0);
    advance(0.075);
    const int midway = qAlpha(render(*view).pixel(kSize.width() / 2, 40));
    advance(0.1);
    EXPECT_LT(qAlpha(render(*view).pixel(kSize.width() / 2, 40)), 5) << "gone after 0.15 s";
    EXPECT_GT(midway, 100) << "ease-in: most of it still there halfway";
}

TEST_F(PickerViewTest, OnlyWhatMovesIsPaintedAgainAndNothingOnceAllRests) {
    auto model = makeModel({6, 0, {}, false});
    auto view = makeView(model, false);
    const QRegion whole(view->rect());
    const QRegion body(view->bodyFrame().toAlignedRect());
    const QRegion field(view->filterFieldFrame().adjusted(-4, -4, 4, 4).toAlignedRect());
    // True when nothing of part lies outside area. An empty part passes as well, which is why the
    // checks that something was painted stand on their own.
    auto inside = [](const QRegion& part, const QRegion& area) { return (part - area).isEmpty(); };
    // Taking the region also empties it. Calls whose result is dropped mark the start of a new
    // span, so that the next one reports just what changed since.
    view->takeInvalidated();

    // The sheet grows into place as a whole; after that only the cards
    // still rising are painted again.
    model->setAppeared(true);
    advance(0.02);
    EXPECT_EQ(view->takeInvalidated(), whole);
    // Brings the entrance to 0.35 s, when the sheet has its full size. The following 0.1 s then
    // covers the last cards on their own.
    advance(0.33);
    view->takeInvalidated();
    advance(0.1);
    const QRegion rising = view->takeInvalidated();
    EXPECT_FALSE(rising.isEmpty()) << "the last cards still rise";
    EXPECT_TRUE(inside(rising, body + field)) << "the sheet has grown: nothing outside the body changes";

    // At rest nothing moves: only the caret blinks in its field.
    advance(1);
    EXPECT_FALSE(view->isAnimating());
    view->takeInvalidated();
    // Longer than two caret ticks of 0.53 s, so at least one blink must fall within the span
    // wherever the last tick was.
    advance(1.2);
    const QRegion resting = view->takeInvalidated();
    EXPECT_FALSE(resting.isEmpty()) << "the caret blinks";
    EXPECT_TRUE(inside(resting, field));

    // A new selection springs on the two cards it leaves and reaches; a card
    // two columns away is left alone.
    const QRect left = view->cardFrame(0)->toAlignedRect(), reached = view->cardFrame(1)->toAlignedRect();
    const QRect far = view->cardFrame(3)->toAlignedRect();
    model->select(1);
    advance(0.1);
    const QRegion springing = view->takeInvalidated();
    EXPECT_TRUE(springing.intersects(left) && springing.intersects(reached));
    // The frame is shrunk by 8 points on each side because the growth and glow of card 1 may reach
    // its edge without the card itself being painted again.
    EXPECT_FALSE(springing.intersects(far.adjusted(8, 8, -8, -8)));
    advance(1);
    view->takeInvalidated();
    advance(0.5);
    // Half a second may pass without a caret tick, so the region can be empty here; what matters
    // is that nothing beyond the field is in it.
    EXPECT_TRUE(inside(view->takeInvalidated(), field)) << "at rest again";
    EXPECT_FALSE(view->isAnimating());
}

TEST_F(PickerViewTest, WhileTheSheetGrowsEachFrameLooksAsIfPaintedAfresh) {
    // Frames of the growing sheet come from an image of it brought up to
    // date where cards rose; a palette change paints that image anew.
    auto model = makeModel({6, 0, {}, false});
    model->previewsEnabled = true;
    auto view = makeView(model, false);
    model->setAppeared(true);
    // Six frames of 1/60 s reach 0.1 s, while the sheet is still growing. Each one is rendered so
    // that the kept image is brought up to date step by step, and the new preview at the third
    // frame changes a card in the middle of it.
    for (int frame = 0; frame < 6; ++frame) {
        advance(1.0 / 60);
        render(*view);
        if (frame == 2) model->setThumbnail(1, screenshot());
    }
    ASSERT_TRUE(view->isAnimating());
    const QImage kept = render(*view);
    QEvent changed(QEvent::PaletteChange);
    // Handled at once and without moving the clock, so both pictures show the same instant and can
    // be compared pixel by pixel.
    QCoreApplication::sendEvent(view.get(), &changed);
    const QImage afresh = render(*view);
    keep(kept, "picker_growing.png");
    EXPECT_EQ(kept, afresh);
}

TEST_F(PickerViewTest, WhatIsPaintedOnceLandsWhereverTheSheetIsDrawn) {
    // Cards, the preview's shade and the scroll indicator come from images
    // made once and drawn on whole pixels: drawn anywhere in a larger
    // picture, the sheet shows the same pixels as on its own.
    auto model = makeModel({12, 0, {"Atlas", "Beacon", "Compass"}, true});
    model->previewsEnabled = true;
    model->setThumbnail(2, screenshot());
    auto view = makeView(model);
    ASSERT_GT(view->maxScrollOffset(), 0) << "the scroll indicator shows";
    const QImage alone = render(*view);
    // The larger picture has 40 spare points each way, so the sheet fits whole at both offsets.
    // Different values across and down would reveal a position that is taken into account in just
    // one direction.
    for (const QPoint offset : {QPoint(13, 7), QPoint(1, 30)}) {
        QImage larger(view->size() + QSize(40, 40), QImage::Format_ARGB32_Premultiplied);
        larger.fill(Qt::transparent);
        view->render(&larger, offset, QRegion(), QWidget::DrawChildren);
        // Cut back to the sheet and converted as render does, since two QImages of different
        // formats do not compare equal.
        const QImage inside = larger.copy(QRect(offset, view->size())).convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(inside, alone) << offset.x() << "," << offset.y();
    }
}

TEST_F(PickerViewTest, APreviewPaintsItsOwnCardAndIdleWithTheCaretHiddenNothingIsPainted) {
    auto model = makeModel({6, 0, {}, false});
    model->previewsEnabled = true;
    auto view = makeView(model);
    const QRegion field(view->filterFieldFrame().adjusted(-4, -4, 4, 4).toAlignedRect());
    // A card's picture reaches past its frame by its growth and glow; the
    // caret blinks on its own.
    auto onlyOn = [&](const QRegion& part, int index) {
        return (part - field - view->cardFrame(index)->adjusted(-24, -24, 24, 30).toAlignedRect()).isEmpty();
    };

    // Previews arrive one by one: each fades in on its own card alone, and
    // one replaced later is painted again there alone.
    view->takeInvalidated();
    // These are window cards, so the id serves as the visible index too.
    for (int id : {2, 4}) {
        model->setThumbnail(id, screenshot());
        advance(0.1);
        const QRegion fading = view->takeInvalidated();
        EXPECT_FALSE((fading - field).isEmpty()) << id;
        EXPECT_TRUE(onlyOn(fading, id)) << id;
        advance(1);
        view->takeInvalidated();
    }
    model->setThumbnail(2, screenshot());
    // Taken without moving the clock: replacing a picture marks its card at once and does not wait
    // for a frame.
    const QRegion replaced = view->takeInvalidated();
    EXPECT_FALSE(replaced.isEmpty());
    EXPECT_TRUE(onlyOn(replaced, 2));

    // Select-all hides the caret: from then on nothing at all changes.
    for (const char* key : {"i", "a"})
        model->handleKey(KeyPress{0, key == std::string("a") ? modifier::kCommand : 0, std::string(key)});
    ASSERT_TRUE(model->keys().allSelected);
    // Lets the search's own movement finish, and its region is then dropped. The 3 s that follow
    // span more than five caret ticks, so a caret that still blinked would show up.
    advance(2);
    view->takeInvalidated();
    advance(3);
    EXPECT_TRUE(view->takeInvalidated().isEmpty()) << "idle, and the caret hidden";
    EXPECT_FALSE(view->isAnimating());
}

TEST_F(PickerViewTest, TheSelectedCardWearsTheAccent) {
    auto model = makeModel({3, 0, {}, false});
    auto view = makeView(model);
    // Whether the card's top edge (grown a little when selected) is drawn in the accent.
    auto accentBorder = [&](int index) {
        QImage image = render(*view);
        const QRectF f = *view->cardFrame(index);
        // A selected card is drawn slightly larger than its frame, so the border is looked for in
        // a column of eight pixels, from 5 above the frame's top to 2 below it. Each channel may
        // be off by less than 30, to allow for smoothed edges.
        for (int y = static_cast<int>(f.top()) - 5; y <= static_cast<int>(f.top()) + 2; ++y) {
            const QColor c = image.pixel(static_cast<int>(f.center().x()), y);
            if (std::abs(c.red() - kAccent.red()) < 30 && std::abs(c.green() - kAccent.green()) < 30 &&
                std::abs(c.blue() - kAccent.blue()) < 30)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(accentBorder(0)) << "card 0 starts selected";
    EXPECT_FALSE(accentBorder(1));
    model->select(1);
    // Time for the selection's spring to settle before the borders are compared.
    advance(1);
    EXPECT_TRUE(accentBorder(1));
    EXPECT_FALSE(accentBorder(0));
    // An index beyond the three cards is accepted and leaves no card highlighted.
    model->select(7); // outside the visible cards
    advance(1);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(accentBorder(i)) << i;
}

TEST_F(PickerViewTest, ALivePreviewReplacesTheIconWithAFade) {
    auto model = makeModel({3, 0, {}, false});
    model->previewsEnabled = true;
    auto view = makeView(model);
    EXPECT_TRUE(view->previewsButtonFrame().isEmpty()) << "previews on: only the hint";
    const QRectF card = *view->cardFrame(0);
    // 40 points in from the card's left edge and 75 below the top of the preview: a spot whose
    // colour changes when the screenshot takes the icon's place.
    const QPoint probe(static_cast<int>(card.left() + 40), static_cast<int>(card.top() + 10 + 75));
    const QColor before = render(*view).pixel(probe);
    model->setThumbnail(0, screenshot());
    // The fade is sampled shortly after its start and again when it is over; the picture must
    // differ between the two, or the preview would have jumped in.
    advance(0.05);
    const QColor during = render(*view).pixel(probe);
    advance(1);
    const QColor after = render(*view).pixel(probe);
    keep(render(*view), "picker_live_preview.png");
    EXPECT_NE(before, after);
    EXPECT_NE(during, after) << "still fading in";
}

TEST_F(PickerViewTest, TheCaretStaysAfterAnEditThenBlinksAndSelectAllHidesIt) {
    auto model = makeModel({2, 0, {}, false});
    auto view = makeView(model);
    const QRectF field = view->filterFieldFrame();
    // The caret is the only accent-coloured ink inside the field's padding.
    auto caretShows = [&] {
        QImage image = render(*view);
        // Scans the field's middle row inside its padding. The accent's (0, 110, 220) passes both
        // limits, while the text's (24, 24, 28) fails on blue and a white background fails on red.
        for (int x = static_cast<int>(field.left() + 12); x < field.right() - 12; ++x) {
            const QColor c = image.pixel(x, static_cast<int>(field.center().y()));
            if (c.red() < 60 && c.blue() > 180) return true;
        }
        return false;
    };
    type(*model, "te");
    EXPECT_TRUE(caretShows()) << "solid right after typing";
    // Just short of the 0.53 s for which an edit keeps the caret solid.
    advance(0.5);
    EXPECT_TRUE(caretShows());
    // Ticks come every 0.53 s from the field's start; one lands between 0.53
    // and 1.06 s after the edit (off) and the next one after that (on).
    std::vector<bool> seen;
    // One step is half of the 1.06 s blink, so samples fall in both phases. The test asks merely
    // that each phase is seen, because where the ticks fall depends on when the field started.
    for (int i = 0; i < 8; ++i) {
        advance(0.53);
        seen.push_back(caretShows());
    }
    EXPECT_THAT(seen, ::testing::Contains(false));
    EXPECT_THAT(seen, ::testing::Contains(true));
    keep(render(*view), "picker_query.png");

    model->handleKey(KeyPress{0, modifier::kCommand, std::string("a")});
    ASSERT_TRUE(model->keys().allSelected);
    bool ever = false;
    // Four half periods, more than a full blink, so a caret that was still running would be caught
    // once.
    for (int i = 0; i < 4; ++i) {
        advance(0.53);
        ever = ever || caretShows();
    }
    EXPECT_FALSE(ever) << "select-all hides the caret";
    keep(render(*view), "picker_select_all.png");
    EXPECT_GE(field.width(), 190);
}

TEST_F(PickerViewTest, AssistiveTechnologiesSeeTheFieldAndOneButtonPerCard) {
    auto model = makeModel({3, 0, {"Maps"}, true});
    auto view = makeView(model);
    QAccessibleInterface* sheet = QAccessible::queryAccessibleInterface(view.get());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->text(QAccessible::Name), "Choose a window for this side");
    // Child 0 is the field and card i is child i + 1. The Maps application is not counted, since
    // it stays out of sight until a search finds it.
    ASSERT_EQ(sheet->childCount(), 1 + 4) << "the field, three windows and the browse tile";
    QAccessibleInterface* field = sheet->child(0);
    EXPECT_EQ(field->role(), QAccessible::EditableText);
    EXPECT_EQ(field->text(QAccessible::Name), "Search windows or apps");
    EXPECT_EQ(field->text(QAccessible::Value), "empty");
    // The picker has the keyboard while it is open, though its window is
    // never active: the field has the accessible focus, whichever card is
    // selected.
    EXPECT_TRUE(field->state().focusable);
    EXPECT_TRUE(field->state().focused);
    EXPECT_EQ(sheet->focusChild(), field);
    EXPECT_TRUE(sheet->state().active);

    QAccessibleInterface* first = sheet->child(1);
    EXPECT_EQ(first->role(), QAccessible::Button);
    EXPECT_EQ(first->text(QAccessible::Name), "Mail, Inbox — 3 unread");
    EXPECT_EQ(first->text(QAccessible::Description), "Press 1 to choose");
    EXPECT_TRUE(first->state().selected);
    EXPECT_FALSE(sheet->child(2)->state().selected);
    EXPECT_EQ(sheet->child(4)->text(QAccessible::Name), "Open an app here");
    EXPECT_EQ(sheet->indexOfChild(first), 1);

    // Pressing through the accessible interface takes the same route as a click, ending in the
    // model's pick callback.
    first->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_THAT(picks, ElementsAre(0));

    type(*model, "map");
    EXPECT_EQ(field->text(QAccessible::Value), "map");
    // The interface follows the model: after the query the field and the one matching application
    // are left, and the names are read from the new card.
    ASSERT_EQ(sheet->childCount(), 2);
    EXPECT_EQ(sheet->child(1)->text(QAccessible::Name), "Open Maps");
    EXPECT_EQ(sheet->child(1)->text(QAccessible::Description), "") << "no hint while searching";
    EXPECT_EQ(sheet->focusChild(), field);

    // Hiding the view is enough to give up the accessible focus; the model is not told anything.
    view->hide();
    EXPECT_FALSE(field->state().focused) << "closed: the focus is elsewhere";
    EXPECT_EQ(sheet->focusChild(), nullptr);
}

TEST_F(PickerViewTest, TheCaretRuleHoldsForAnyTime) {
    struct Case {
        double t;
        double opacity;
    };
    // The caret is on for the first 0.53 s and off for the next, and so on: 1.06 starts an even
    // stretch and is on, while 1.6 / 0.53 is just over 3, an odd stretch, and is off. Negative,
    // huge and non-finite times must give a visible caret.
    const Case cases[] = {
        {-5, 1},   {0, 1},   {0.52, 1}, {0.53, 0},         {1.05, 0},
        {1.06, 1}, {1.6, 0}, {1e30, 1}, {std::nan(""), 1}, {std::numeric_limits<double>::infinity(), 1}};
    for (const auto& c : cases) EXPECT_EQ(PickerPresentation::caretOpacity(c.t), c.opacity) << c.t;
}

TEST_F(PickerViewTest, TheFactoryHostsTheViewAndGivesEveryKnownApplicationAnIcon) {
    QtPickerViews factory;
    auto model = makeModel({1, 0, {}, false});
    auto view = factory.makePickerView(model);
    auto* hosted = dynamic_cast<QtPickerView*>(view.get());
    ASSERT_TRUE(hosted);
    ASSERT_TRUE(hosted->pickerView());
    // Compared as pointers: the hosted view must share the caller's model, or later changes to it
    // would not reach the picker.
    EXPECT_EQ(hosted->pickerView()->model(), model);

    platform::RunningApplication app{77, "org.example.nothing-here", "Nothing Here"};
    auto icon = factory.appIcon(app);
    ASSERT_TRUE(icon);
    // Also a comparison of pointers, so the placeholder is a single shared image rather than a new
    // one for each application without an icon.
    EXPECT_EQ(icon, QtPickerViews::placeholderIcon()) << "no theme icon: the placeholder";
    EXPECT_EQ(factory.appIcon(app), icon) << "looked up once";
    EXPECT_EQ(icon->size(), (Size{76, 76}));
}

} // namespace
} // namespace halvorin::views
