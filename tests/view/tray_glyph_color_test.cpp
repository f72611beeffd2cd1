// The tray glyph's colour: the tray's or the desktop's own when it stands
// out from the panel, else black or white; and the panel's pixels read
// around the glyph, never under it.
#include "platform/qt/TrayGlyphColor.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace halvorin::qt {
namespace {

std::vector<QRgb> panelOf(QRgb color, int pixels = 100) { return std::vector<QRgb>(pixels, color); }

const QColor kBlack(Qt::black), kWhite(Qt::white);
// A theme's dark text and a tray's light text.
const QColor kDarkText(0x2e, 0x34, 0x36), kLightText(0xee, 0xee, 0xec);

struct ColorCase {
    const char* name;
    QRgb panel;
    std::optional<QColor> trayForeground;
    QColor preferred;
    QColor expected;
};

TEST(TrayGlyphColor, StandsOutFromThePanelByAtLeastThreeToOne) {
    const ColorCase cases[] = {
        // The tray's own colour first, then the desktop's text colour.
        {"tray text on a dark panel", qRgb(0x2b, 0x2b, 0x2b), kLightText, kDarkText, kLightText},
        {"desktop text on a white panel", qRgb(0xff, 0xff, 0xff), std::nullopt, kDarkText, kDarkText},
        {"desktop text on mid-grey", qRgb(0x80, 0x80, 0x80), std::nullopt, kBlack, kBlack},
        {"light desktop text on mid-grey", qRgb(0x80, 0x80, 0x80), std::nullopt, kWhite, kWhite},
        // Neither stands out: black or white, whichever does more.
        {"dark text on a black panel", qRgb(0, 0, 0), std::nullopt, kDarkText, kWhite},
        {"dark tray text on a black panel", qRgb(0, 0, 0), kDarkText, kBlack, kWhite},
        {"light tray text on a white panel", qRgb(0xff, 0xff, 0xff), kLightText, kWhite, kBlack},
        {"light text on a pale yellow panel", qRgb(0xf0, 0xe0, 0x60), std::nullopt, kLightText, kBlack},
        {"dark text on a dark blue panel", qRgb(0x10, 0x20, 0x60), kDarkText, kDarkText, kWhite},
    };
    for (const ColorCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QColor chosen = trayGlyphColor(c.trayForeground, panelOf(c.panel), c.preferred);
        EXPECT_EQ(chosen, c.expected);
        EXPECT_GE(contrastRatio(chosen.rgb(), c.panel), kLeastGlyphContrast);
    }
}

TEST(TrayGlyphColor, WithNothingKnownOfThePanelTheTraysOwnColourOrTheDesktopsIsUsed) {
    EXPECT_EQ(trayGlyphColor(kLightText, {}, kDarkText), kLightText);
    EXPECT_EQ(trayGlyphColor(std::nullopt, {}, kDarkText), kDarkText);
}

TEST(TrayGlyphColor, AFewStrayPixelsBehindDoNotDecide) {
    // A black panel with a sliver of a white neighbour at the edge.
    std::vector<QRgb> behind = panelOf(qRgb(0, 0, 0), 95);
    behind.insert(behind.end(), 5, qRgb(0xff, 0xff, 0xff));
    EXPECT_EQ(trayGlyphColor(std::nullopt, behind, kBlack), kWhite);
}

TEST(TrayGlyphColor, ContrastRatiosAreTheScreenMeasure) {
    EXPECT_NEAR(contrastRatio(qRgb(0, 0, 0), qRgb(0xff, 0xff, 0xff)), 21.0, 1e-9);
    EXPECT_NEAR(contrastRatio(qRgb(0x80, 0x80, 0x80), qRgb(0x80, 0x80, 0x80)), 1.0, 1e-9);
    // Symmetric; mid-grey against black and white.
    EXPECT_NEAR(contrastRatio(qRgb(0xff, 0xff, 0xff), qRgb(0x80, 0x80, 0x80)), 3.95, 0.01);
    EXPECT_NEAR(contrastRatio(qRgb(0, 0, 0), qRgb(0x80, 0x80, 0x80)), 5.32, 0.01);
}

TEST(TrayGlyphColor, ThePanelIsReadAroundTheGlyphOnly) {
    // A shot of a grey panel with the glyph drawn white in its middle.
    QImage shot(10, 10, QImage::Format_RGB32);
    shot.fill(qRgb(0x80, 0x80, 0x80));
    QImage glyph(10, 10, QImage::Format_ARGB32_Premultiplied);
    glyph.fill(Qt::transparent);
    {
        QPainter painter(&glyph);
        painter.fillRect(QRect(3, 3, 4, 4), Qt::black);
    }
    for (int y = 3; y < 7; ++y)
        for (int x = 3; x < 7; ++x) shot.setPixel(x, y, qRgb(0xff, 0xff, 0xff));
    // A pixel just beside the glyph may carry its soft edge on screen.
    shot.setPixel(2, 4, qRgb(0xc0, 0xc0, 0xc0));

    const std::vector<QRgb> around = pixelsAroundGlyph(shot, glyph);
    // All but the glyph's 4x4 and the ring of one pixel around it.
    EXPECT_EQ(around.size(), 100u - 36u);
    for (QRgb pixel : around) EXPECT_EQ(pixel, qRgb(0x80, 0x80, 0x80));
    EXPECT_TRUE(pixelsAroundGlyph(shot, glyph.scaled(5, 5)).empty()) << "sizes that differ say nothing";
}

} // namespace
} // namespace halvorin::qt
