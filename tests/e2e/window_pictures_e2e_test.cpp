// Window pictures in the halvorin program on each desktop, with and without a
// compositing manager: the picker's cards show each xterm's own colour (a
// covered one too, not the window above it), and a hot-key snap animated with
// pictures lands exactly where the same snap without animation does.
// Screenshots go to renders/.
#include "e2e/support/DesktopFixture.h"
#include "e2e/support/Screenshot.h"
#include "e2e/support/Tiles.h"

#include <optional>
#include <sstream>

namespace halvorin::e2e {
namespace {

using namespace keysym;

struct PicturesSetup {
    WindowManagerKind wm;
    bool compositing;
};

std::string picturesSetupName(const ::testing::TestParamInfo<PicturesSetup>& info) {
    return nameOf(info.param.wm) + (info.param.compositing ? "Composited" : "");
}

// The colours xterm gives these names, as the screen shows them.
constexpr QRgb kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;
constexpr std::uint32_t kBackSpace = 0xff08, kR = 0x72;

// The settings the tests run with: as the fixture's, animation as asked,
// and Right Half on Ctrl+Alt+R (xfwm4 holds Ctrl+Alt+arrows itself; no
// other action of the program has R).
std::string settings(bool animate) {
    return std::string("{\"animate\": ") + (animate ? "true" : "false") +
           ", \"welcomed\": true, \"macTilingAsked\": true, "
           "\"customShortcuts\": {\"rightHalf\": [15, 786432, \"r\"]}}\n";
}

// The largest solid block of `colour` in `shot`: rows whose longest run of
// that colour is at least `minRun` pixels and starts and ends where the
// block's first row does. Nothing when there is no such row.
std::optional<QRect> solidBlock(const QImage& shot, QRgb colour, int minRun = 40) {
    std::optional<QRect> best;
    std::optional<QRect> current;
    auto close = [&] {
        if (current && (!best || current->height() * current->width() > best->height() * best->width())) best = current;
        current.reset();
    };
    for (int y = 0; y < shot.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
        int runStart = 0, bestStart = 0, bestLength = 0;
        for (int x = 0; x <= shot.width(); ++x) {
            if (x < shot.width() && (row[x] & 0xFFFFFFu) == colour) continue;
            if (x - runStart > bestLength) bestStart = runStart, bestLength = x - runStart;
            runStart = x + 1;
        }
        if (bestLength < minRun) {
            close();
            continue;
        }
        if (current && current->left() == bestStart && current->width() == bestLength) {
            current->setBottom(y);
            continue;
        }
        close();
        current = QRect(bestStart, y, bestLength, 1);
    }
    close();
    return best;
}

std::string describeBlocks(const QImage& shot) {
    std::ostringstream out;
    for (auto [name, colour] : {std::pair{"red", kRed}, {"green", kGreen}, {"blue", kBlue}}) {
        out << name << ": ";
        if (auto block = solidBlock(shot, colour))
            out << block->width() << "x" << block->height() << "+" << block->x() << "+" << block->y() << "  ";
        else out << "none  ";
    }
    return out.str();
}

class WindowPicturesOnX : public DesktopFixture, public ::testing::TestWithParam<PicturesSetup> {
protected:
    void SetUp() override {
        DesktopSetup setup;
        setup.wm = GetParam().wm;
        setup.compositing = GetParam().compositing;
        setup.withoutWindowManagerKeys = setup.wm == WindowManagerKind::openbox;
        start(setup);
    }
    void TearDown() override { stop(HasFailure()); }

    // An xterm of one colour: text, cursor and background alike.
    xcb_window_t solid(const std::string& colour, const std::string& geometry) {
        xcb_window_t w = desktop->launch(
            {"xterm", "-T", colour, "-bg", colour, "-fg", colour, "-cr", colour, "-b", "0", "-geometry", geometry});
        probe().watch(w);
        return w;
    }
    std::string name() const { return picturesSetupName({GetParam(), 0}); }
    std::string render(const std::string& what) const {
        return std::string(HALVORIN_RENDER_DIR) + "/window_pictures_" + what + "_" + name() + ".png";
    }

    // The program's own override-redirect windows that the server shows now
    // (its picker panel, its move overlay); Qt's helper windows stay unmapped,
    // and the window manager's own ones carry no pid of ours.
    std::vector<XProbe::Overlay> ours() {
        std::vector<XProbe::Overlay> out;
        for (const auto& o : probe().overlays())
            if (program && o.pid == static_cast<std::uint32_t>(program->pid())) out.push_back(o);
        return out;
    }
    bool oursOver(const Rect& area) {
        const auto shown = ours();
        return std::any_of(shown.begin(), shown.end(), [&](const auto& o) { return o.frame == area; });
    }
    // Whether one of ours covers all of `area`.
    bool oursCovering(const Rect& area) {
        const auto shown = ours();
        return std::any_of(shown.begin(), shown.end(),
                           [&](const auto& o) { return o.frame.intersection(area) == area; });
    }
};

TEST_P(WindowPicturesOnX, ThePickersCardsShowEachWindowsOwnColour) {
    ASSERT_NO_FATAL_FAILURE(startProgram(settings(false)));
    // All in the left half, clear of the picker over the right half; blue
    // covers most of red, which is the same size. The focused gray xterm is
    // the one the picker's side pairs with, so it has no card.
    xcb_window_t red = solid("red", "40x12+20+40");
    solid("green", "30x10+60+600");
    xcb_window_t blue = solid("blue", "40x12+120+110");
    xcb_window_t gray = solid("gray", "30x8+400+450");
    ASSERT_TRUE(focus(gray));
    const auto redFrame = probe().outerFrame(red), blueFrame = probe().outerFrame(blue);
    ASSERT_TRUE(redFrame && blueFrame);
    const Rect covered = redFrame->intersection(*blueFrame);
    ASSERT_GT(covered.width() * covered.height(), redFrame->width() * redFrame->height() / 3)
        << *redFrame << " " << *blueFrame;

    ASSERT_TRUE(program->command({"halvorin://picker/rightHalf"}));
    ASSERT_TRUE(probe().waitFor([&] { return oursOver(kRightHalf); }, kXTimeout)) << "no picker over the right half\n"
                                                                                  << probe().describe();

    // The pictures come in as their captures finish and fade in over a
    // quarter of a second; until then a card shows no block of pure colour.
    QImage shot;
    auto blocksOf = [&](bool r, bool g, bool b) {
        shot = grabScreen(probe(), kRightHalf);
        return solidBlock(shot, kRed).has_value() == r && solidBlock(shot, kGreen).has_value() == g &&
               solidBlock(shot, kBlue).has_value() == b;
    };
    const bool shown = test::waitUntil([&] { return blocksOf(true, true, true); }, 30000);
    settleScreen(probe(), kRightHalf);
    shot = grabScreen(probe(), kRightHalf);
    shot.save(QString::fromStdString(render("cards")));
    ASSERT_TRUE(shown) << describeBlocks(shot);
    const auto redBlock = solidBlock(shot, kRed), greenBlock = solidBlock(shot, kGreen),
               blueBlock = solidBlock(shot, kBlue);
    ASSERT_TRUE(redBlock && greenBlock && blueBlock) << describeBlocks(shot);
    for (const QRect& block : {*redBlock, *greenBlock, *blueBlock})
        EXPECT_TRUE(block.width() >= 60 && block.height() >= 40) << describeBlocks(shot);
    // Red is about as big a block as blue, the same size of window (the
    // selected card is drawn a little larger): the part of it that blue
    // covers shows red in its card, not blue.
    const int redArea = redBlock->width() * redBlock->height(), blueArea = blueBlock->width() * blueBlock->height();
    EXPECT_GT(redArea, blueArea * 85 / 100) << describeBlocks(shot);
    EXPECT_GT(blueArea, redArea * 85 / 100) << describeBlocks(shot);

    // Each card holds its own window's picture: typing a window's title
    // leaves its card alone, and it shows that window's colour.
    struct Card {
        const char* title;
        bool r, g, b;
    };
    for (const Card& card :
         {Card{"red", true, false, false}, Card{"green", false, true, false}, Card{"blue", false, false, true}}) {
        SCOPED_TRACE(card.title);
        type(probe().connection(), card.title);
        EXPECT_TRUE(test::waitUntil([&] { return blocksOf(card.r, card.g, card.b); }, 10000)) << describeBlocks(shot);
        shot.save(QString::fromStdString(render(std::string("card_") + card.title)));
        for (const char* c = card.title; *c; ++c) chord(probe().connection(), {kBackSpace});
        EXPECT_TRUE(test::waitUntil([&] { return blocksOf(true, true, true); }, 10000)) << describeBlocks(shot);
    }
    chord(probe().connection(), {kEscape});
    EXPECT_TRUE(probe().waitFor([&] { return ours().empty(); }, kXTimeout)) << "the picker stays";
}

TEST_P(WindowPicturesOnX, AHotKeySnapAnimatedWithPicturesLandsWhereTheSnapWithoutAnimationDoes) {
    // The same snap first without animation, for the frame it gives.
    ASSERT_NO_FATAL_FAILURE(startProgram(settings(false)));
    xcb_window_t term = solid("orange", "60x20+300+450");
    ASSERT_TRUE(focus(term));
    const auto from = probe().outerFrame(term);
    ASSERT_TRUE(from);
    chord(probe().connection(), {kControlL, kAltL, kR});
    ASSERT_TRUE(landsOn(probe(), term, kRightHalf, kXTimeout));
    settleScreen(probe(), kScreen);
    const auto expected = probe().outerFrame(term);
    ASSERT_TRUE(expected);
    EXPECT_TRUE(program->stop());
    program.reset();

    // Now with animation. Pictures that take longer than the animator waits
    // for hand the move to frame stepping (a busy machine may do that), so
    // the snap is tried again, for up to a minute, until one is animated
    // with pictures; each lands on the same frame. Each try has a fresh
    // xterm alike: the same key again on the same window so soon would
    // cycle it to the next size.
    ASSERT_NO_FATAL_FAILURE(startProgram(settings(true)));
    const Rect area = from->unionWith(*expected);
    bool overlaid = false;
    const auto giveUp = std::chrono::steady_clock::now() + 60s;
    probe().moveResize(term, *from);
    ASSERT_TRUE(frameBecomes(term, *from));
    for (int attempt = 0; !overlaid && std::chrono::steady_clock::now() < giveUp; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        if (attempt > 0) {
            desktop->kill(term);
            term = solid("orange", "60x20+300+450");
            ASSERT_TRUE(frameBecomes(term, *from));
        }
        ASSERT_TRUE(focus(term));
        chord(probe().connection(), {kControlL, kAltL, kR});
        ASSERT_TRUE(probe().waitFor(
            [&] {
                if (oursCovering(area)) {
                    if (!overlaid) {
                        EXPECT_TRUE(saveScreenshot(probe(), kScreen, HALVORIN_RENDER_DIR,
                                                   "window_pictures_spring_" + name() + ".png"));
                    }
                    overlaid = true;
                    return false;
                }
                return probe().outerFrame(term) == *expected;
            },
            kXTimeout))
            << "overlay seen: " << overlaid << ", frame " << probe().outerFrame(term).value_or(Rect()) << "\n"
            << probe().describe();
    }
    settleScreen(probe(), kScreen);
    EXPECT_EQ(probe().outerFrame(term), *expected) << "lands as the snap without animation, and stays";
    EXPECT_FALSE(oursCovering(area)) << "the overlay stays";
    EXPECT_TRUE(overlaid) << "no snap was animated with pictures";
    EXPECT_TRUE(saveScreenshot(probe(), kScreen, HALVORIN_RENDER_DIR, "window_pictures_landed_" + name() + ".png"));
}

INSTANTIATE_TEST_SUITE_P(Desktops, WindowPicturesOnX,
                         ::testing::Values(PicturesSetup{WindowManagerKind::openbox, false},
                                           PicturesSetup{WindowManagerKind::openbox, true},
                                           PicturesSetup{WindowManagerKind::xfwm4, false}),
                         picturesSetupName);

} // namespace
} // namespace halvorin::e2e
