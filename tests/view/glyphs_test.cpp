// Our drawn glyphs: the split rectangle's outline and middle line, the plain
// rectangle for unknown names, and the icon that draws them at any size.
#include "platform/qt/Glyphs.h"

#include "support/QtTestApp.h"

#include <QApplication>
#include <QPixmap>
#include <gtest/gtest.h>

namespace halvorin::qt {
namespace {

bool painted(const QImage& img, int x, int y) { return qAlpha(img.pixel(x, y)) > 160; }
bool clear(const QImage& img, int x, int y) { return qAlpha(img.pixel(x, y)) < 40; }

// The columns of row y whose pixels are painted.
std::vector<int> paintedColumns(const QImage& img, int y) {
    std::vector<int> xs;
    for (int x = 0; x < img.width(); ++x)
        if (painted(img, x, y)) xs.push_back(x);
    return xs;
}

class GlyphsTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { test::qtApp<QApplication>(); }
};

TEST_P(GlyphsTest, SplitRectangleHasOutlineAndOneMiddleLine) {
    const int size = GetParam();
    const QColor ink(20, 40, 200);
    QImage img = renderGlyph("rectangle.split.2x1", size, ink);
    ASSERT_EQ(img.size(), QSize(size, size));
    const int mid = size / 2;

    // Across the middle row: the left edge, the split line near the centre,
    // the right edge, and nothing painted in between.
    std::vector<int> xs = paintedColumns(img, mid);
    ASSERT_FALSE(xs.empty());
    EXPECT_LE(xs.front(), size / 8) << "left edge";
    EXPECT_GE(xs.back(), size - 1 - size / 8) << "right edge";
    EXPECT_TRUE(painted(img, mid, mid) || painted(img, mid - 1, mid)) << "split line at the centre";
    EXPECT_TRUE(clear(img, size / 4, mid)) << "inside the left half";
    EXPECT_TRUE(clear(img, size * 3 / 4, mid)) << "inside the right half";

    // The rectangle is wider than tall: top and bottom edges leave empty
    // rows above and below, and the split line stays inside the outline.
    EXPECT_TRUE(clear(img, mid, 0));
    EXPECT_TRUE(clear(img, mid, size - 1));
    int top = -1, bottom = -1;
    for (int y = 0; y < size; ++y)
        if (painted(img, size / 4, y)) {
            if (top < 0) top = y;
            bottom = y;
        }
    ASSERT_GE(top, 0) << "top edge";
    EXPECT_GT(top, 0);
    EXPECT_LT(bottom, size - 1);
    EXPECT_GT(bottom - top, size / 2) << "the outline spans most of the height";
    for (int y = 0; y < top - 1; ++y) EXPECT_TRUE(clear(img, mid, y)) << "no line above the outline, row " << y;

    // Rounded corners: the bounding box's corners stay clear.
    int left = xs.front(), right = xs.back();
    EXPECT_TRUE(clear(img, left, top)) << "top-left corner";
    EXPECT_TRUE(clear(img, right, bottom)) << "bottom-right corner";

    // Drawn in the colour asked for.
    QColor c = QColor::fromRgba(img.pixel(xs.front(), mid));
    EXPECT_NEAR(c.red(), ink.red(), 8);
    EXPECT_NEAR(c.green(), ink.green(), 8);
    EXPECT_NEAR(c.blue(), ink.blue(), 8);
}

TEST_P(GlyphsTest, UnknownNamesDrawThePlainRoundedRectangle) {
    const int size = GetParam();
    QImage split = renderGlyph("rectangle.split.2x1", size, Qt::black);
    QImage plain = renderGlyph("no.such.symbol", size, Qt::black);
    const int mid = size / 2;
    EXPECT_FALSE(hasGlyph("no.such.symbol"));
    EXPECT_TRUE(clear(plain, mid, mid)) << "no split line";
    EXPECT_TRUE(clear(plain, mid - 1, mid));
    // The same outline as the split rectangle.
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            if (std::abs(x - mid) > size / 6) {
                ASSERT_EQ(plain.pixel(x, y), split.pixel(x, y)) << x << "," << y;
            }
        }
    }
}

TEST_P(GlyphsTest, IconDrawsTheGlyphAtTheRequestedSize) {
    const int size = GetParam();
    QIcon icon = glyphIcon("rectangle.split.2x1", Qt::white);
    QImage fromIcon = icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(fromIcon, renderGlyph("rectangle.split.2x1", size, Qt::white));

    QImage disabled = icon.pixmap(QSize(size, size), QIcon::Disabled).toImage();
    int mid = size / 2;
    int x = paintedColumns(fromIcon, mid).front();
    EXPECT_LT(qAlpha(disabled.pixel(x, mid)), qAlpha(fromIcon.pixel(x, mid))) << "disabled icons are fainter";
}

TEST_P(GlyphsTest, ThePickersSymbolsAreOurOwnDrawings) {
    const int size = GetParam();
    const QColor ink(200, 40, 20);
    const QImage plain = renderGlyph("no.such.symbol", size, ink);
    struct Case {
        const char* name;
        bool filledCentre; // a solid shape covers the middle
    };
    const Case cases[] = {
        {"magnifyingglass", false},
        {"star.fill", true},
        {"plus.app", true},
        {"eye", true},
        {"sparkles", true},
        {"square.grid.3x3", false},
        {"macwindow", false},
        {"macwindow.on.rectangle", false},
        {"arrow.up.forward.app", false},
        {"app.dashed", false},
        // The settings and welcome windows' symbols too.
        {"arrow.right", false},
        {"trash", false},
        {"hand.raised.fill", true},
        {"rectangle.on.rectangle", false},
        {"rectangle.split.2x2", true},
        {"arrow.left.to.line", false},
        {"rectangle.3.group", false},
        {"control", false},
        {"arrow.left.and.right", true},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(hasGlyph(c.name)) << c.name;
        const QImage img = renderGlyph(c.name, size, ink);
        EXPECT_NE(img, plain) << c.name << " is drawn, not the fallback";
        int inked = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                if (painted(img, x, y)) {
                    ++inked;
                    const QColor colour = img.pixelColor(x, y);
                    ASSERT_NEAR(colour.red(), ink.red(), 12) << c.name << " in the colour asked for";
                }
        EXPECT_GT(inked, size / 2) << c.name;
        EXPECT_LT(inked, size * size * 3 / 4) << c.name << " leaves room around it";
        if (c.filledCentre) {
            EXPECT_TRUE(painted(img, size / 2, size / 2) || painted(img, size / 2 - 1, size / 2 - 1)) << c.name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(TraySizes, GlyphsTest, ::testing::Values(16, 22, 32, 64));

} // namespace
} // namespace halvorin::qt
