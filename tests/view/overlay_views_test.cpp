// The drag-snap overlays as painted: the zone card's accent gradient, border
// and rounded corners, and the ghost's dashed outline, symbol and label,
// rendered off screen; the renders are kept as PNGs in the build folder.
#include "views/QtOverlayViews.h"

#include "manipulation/LayoutBar.h"
#include "views/QtLayoutBarView.h"

#include "support/QtTestApp.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

// Qt's font database keeps a fontconfig pattern for the life of the
// process, which LeakSanitizer reports at exit; it is not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace halvorin::views {
namespace {

const QColor kAccent(0, 120, 215);
const QColor kText(20, 20, 20);

QPalette testPalette(QColor accent = kAccent) {
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Highlight, accent);
    palette.setColor(QPalette::WindowText, kText);
    return palette;
}

QWidget* widgetOf(const std::shared_ptr<platform::View>& view) {
    auto* qtView = dynamic_cast<qt::QtView*>(view.get());
    return qtView ? qtView->widget() : nullptr;
}

// What the widget paints over a transparent background, unpremultiplied.
QImage render(QWidget& widget, QSize size, const QPalette& palette) {
    widget.setPalette(palette);
    widget.resize(size);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.convertToFormat(QImage::Format_ARGB32);
}

void keep(const QImage& image, const QString& name) {
    QDir().mkpath(HALVORIN_RENDER_DIR);
    image.save(QString(HALVORIN_RENDER_DIR) + "/" + name);
}

int alphaAt(const QImage& image, int x, int y) { return image.pixelColor(x, y).alpha(); }

void expectRgbNear(const QColor& actual, const QColor& expected, int tolerance, const char* where) {
    EXPECT_NEAR(actual.red(), expected.red(), tolerance) << where;
    EXPECT_NEAR(actual.green(), expected.green(), tolerance) << where;
    EXPECT_NEAR(actual.blue(), expected.blue(), tolerance) << where;
}

class OverlayViewsTest : public ::testing::Test {
protected:
    void SetUp() override { test::qtApp<QApplication>(); }
    QtOverlayViews factory;
};

TEST_F(OverlayViewsTest, TheZoneCardIsAnAccentGradientWithABorderAndRoundedCorners) {
    auto view = factory.makeZoneView(std::make_shared<const ZoneLook>());
    QWidget* widget = widgetOf(view);
    ASSERT_NE(widget, nullptr);
    const QSize size(400, 300);
    QImage image = render(*widget, size, testPalette());
    keep(image, "zone_preview.png");

    // The border, 2 pixels inside the edge, accent at 0.9 over the fill.
    for (QPoint p : {QPoint(200, 0), QPoint(200, 1), QPoint(0, 150), QPoint(399, 150), QPoint(200, 299)}) {
        EXPECT_GE(alphaAt(image, p.x(), p.y()), 215) << p.x() << "," << p.y();
        expectRgbNear(image.pixelColor(p), kAccent, 3, "border in the accent colour");
    }
    // Rounded corners: the very corners stay clear.
    for (QPoint p : {QPoint(0, 0), QPoint(399, 0), QPoint(0, 299), QPoint(399, 299), QPoint(2, 2)})
        EXPECT_LT(alphaAt(image, p.x(), p.y()), 10) << p.x() << "," << p.y();
    // Inside: from 0.34 at the top-left corner to 0.14 at the bottom-right.
    int topLeft = alphaAt(image, 12, 12), middle = alphaAt(image, 200, 150), bottomRight = alphaAt(image, 387, 287);
    EXPECT_NEAR(topLeft, 0.34 * 255, 8);
    EXPECT_NEAR(middle, 0.24 * 255, 6);
    EXPECT_NEAR(bottomRight, 0.14 * 255, 8);
    EXPECT_NEAR(alphaAt(image, 387, 12), middle, 4) << "the other diagonal is the middle of the gradient";
    expectRgbNear(image.pixelColor(200, 150), kAccent, 4, "fill in the accent colour");

    // The accent colour is the palette's highlight.
    QImage red = render(*widget, size, testPalette(QColor(200, 30, 30)));
    expectRgbNear(red.pixelColor(200, 1), QColor(200, 30, 30), 3, "follows the palette");
}

// Rows of painted pixels grouped into blocks (clear runs of up to `joinGap`
// rows stay inside a block), and each block's painted columns.
struct Block {
    int top = 0, bottom = 0, left = 0, right = 0;
};
std::vector<Block> paintedBlocks(const QImage& image, QRect area, int threshold, int joinGap) {
    std::vector<Block> blocks;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        int left = -1, right = -1;
        for (int x = area.left(); x <= area.right(); ++x)
            if (alphaAt(image, x, y) > threshold) {
                if (left < 0) left = x;
                right = x;
            }
        if (left < 0) continue;
        bool open = !blocks.empty() && y - blocks.back().bottom <= joinGap + 1;
        if (!open) blocks.push_back({y, y, left, right});
        Block& b = blocks.back();
        b.bottom = y;
        b.left = std::min(b.left, left);
        b.right = std::max(b.right, right);
    }
    return blocks;
}

// The lengths of the painted and clear runs along row y between x0 and x1,
// without the first and last runs, which the span may cut.
void dashRuns(const QImage& image, int y, int x0, int x1, int threshold, std::vector<int>& painted,
              std::vector<int>& clear) {
    std::vector<std::pair<bool, int>> runs;
    for (int x = x0; x <= x1; ++x) {
        bool on = alphaAt(image, x, y) > threshold;
        if (runs.empty() || runs.back().first != on) runs.emplace_back(on, 0);
        ++runs.back().second;
    }
    for (std::size_t i = 1; i + 1 < runs.size(); ++i) (runs[i].first ? painted : clear).push_back(runs[i].second);
}

TEST_F(OverlayViewsTest, TheGhostIsADashedOutlineWithTheSymbolAboveTheInvitation) {
    auto look = std::make_shared<GhostLook>();
    const QSize size(500, 360);
    look->outline.frame = Rect(0, 0, size.width(), size.height());
    look->outline.path = look->outline.frame.insetBy(1, 1);
    look->outline.cornerRadius = 16;
    auto view = factory.makeGhostView(look);
    QWidget* widget = widgetOf(view);
    ASSERT_NE(widget, nullptr);
    QImage image = render(*widget, size, testPalette());
    keep(image, "ghost.png");

    // Dashes of 10 points and gaps of 7 along the straight top edge; the
    // 2-point line is centred on the path, one point in.
    std::vector<int> dashes, gaps;
    dashRuns(image, 1, 30, size.width() - 30, 40, dashes, gaps);
    ASSERT_GE(dashes.size(), 20u);
    for (int d : dashes) EXPECT_NEAR(d, 10, 1);
    for (int g : gaps) EXPECT_NEAR(g, 7, 1);
    // The stroke is the label colour at 0.45; the inside is tinted at 0.04.
    int strongest = 0;
    for (int x = 30; x < 60; ++x) strongest = std::max(strongest, alphaAt(image, x, 1));
    EXPECT_NEAR(strongest, 0.45 * 255, 8);
    EXPECT_NEAR(alphaAt(image, 60, 60), 0.04 * 255, 2);
    expectRgbNear(image.pixelColor(60, 60), kText, 12, "inside tint");

    // Two blocks of caption, centred: the symbol (its two rows of squares
    // joined), 10 points of space, the label.
    auto blocks = paintedBlocks(image, QRect(8, 8, size.width() - 16, size.height() - 16), 60, 4);
    ASSERT_EQ(blocks.size(), 2u);
    const Block& symbol = blocks[0];
    const Block& label = blocks[1];
    EXPECT_NEAR(symbol.bottom - symbol.top + 1, 28, 3) << "the 30-point symbol";
    EXPECT_NEAR(symbol.right - symbol.left + 1, 28, 3);
    EXPECT_NEAR((symbol.left + symbol.right) / 2.0, size.width() / 2.0, 1.5);
    EXPECT_GT(label.right - label.left, 160) << "\"Choose a window for this side\" in 15-point type";
    EXPECT_LT(label.right - label.left, 320);
    EXPECT_LT(label.bottom - label.top, 20);
    EXPECT_NEAR((label.left + label.right) / 2.0, size.width() / 2.0, 4);
    // 10 points of spacing, plus the room inside the symbol's box and above the letters.
    EXPECT_GE(label.top - symbol.bottom, 10);
    EXPECT_LE(label.top - symbol.bottom, 20);
    double middle = (symbol.top + label.bottom) / 2.0;
    EXPECT_NEAR(middle, size.height() / 2.0, 4) << "centred vertically";

    // The symbol is four outlined squares: their centres and the gutter between them are clear.
    int cx = (symbol.left + symbol.right) / 2, cy = (symbol.top + symbol.bottom) / 2;
    int quarter = (symbol.right - symbol.left) / 4;
    EXPECT_LT(alphaAt(image, cx, cy), 40) << "gutter";
    for (QPoint p : {QPoint(cx - quarter, cy - quarter), QPoint(cx + quarter, cy - quarter),
                     QPoint(cx - quarter, cy + quarter), QPoint(cx + quarter, cy + quarter)})
        EXPECT_LT(alphaAt(image, p.x(), p.y()), 40) << "inside a square";
    EXPECT_GT(alphaAt(image, symbol.left + 1, cy - quarter), 60) << "a square's left side";

    // The view draws the look as it is when it paints: a smaller outline moves the dashes.
    look->outline.path = Rect(40, 40, size.width() - 80, size.height() - 80);
    view->setNeedsDisplay();
    QImage moved = render(*widget, size, testPalette());
    std::vector<int> before, after;
    dashRuns(moved, 1, 30, size.width() - 30, 40, before, after);
    EXPECT_TRUE(before.empty()) << "nothing left on the old line";
    dashes.clear();
    dashRuns(moved, size.height() - 40, 80, size.width() - 80, 40, dashes, gaps);
    EXPECT_GE(dashes.size(), 15u) << "the new outline's top edge (the path's y grows upwards)";
}

TEST_F(OverlayViewsTest, BothOverADesktopAsTheyShowDuringADrag) {
    // A 1440×900 desktop with a 25-point bar: the zone over the left half, the
    // ghost over the right, 6 points inside each, for a look at the whole.
    QImage desktop(1440, 900, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&desktop);
    QLinearGradient wallpaper(0, 0, 1440, 900);
    wallpaper.setColorAt(0, QColor(70, 90, 120));
    wallpaper.setColorAt(1, QColor(150, 120, 160));
    painter.fillRect(desktop.rect(), wallpaper);
    painter.fillRect(QRect(0, 0, 1440, 25), QColor(240, 240, 240));
    painter.fillRect(QRect(40, 120, 600, 400), QColor(250, 250, 250));
    painter.end();
    const QImage before = desktop.copy();

    auto zone = factory.makeZoneView(std::make_shared<const ZoneLook>());
    auto look = std::make_shared<GhostLook>();
    look->outline.frame = Rect(0, 0, 708, 863);
    look->outline.path = look->outline.frame.insetBy(1, 1);
    look->outline.cornerRadius = 16;
    auto ghost = factory.makeGhostView(look);
    QPalette palette = testPalette();
    palette.setColor(QPalette::WindowText, QColor(250, 250, 250));
    for (auto [view, x] : {std::pair{zone, 6}, std::pair{ghost, 726}}) {
        QWidget* widget = widgetOf(view);
        widget->setPalette(palette);
        widget->resize(708, 863);
        widget->render(&desktop, QPoint(x, 31), QRegion(), QWidget::DrawChildren);
    }
    keep(desktop, "drag_overlay.png");
    // Both are translucent: the zone tints the desktop towards the accent,
    // the ghost barely touches it away from its outline and caption, and
    // the seam between them is untouched.
    QColor wall = before.pixelColor(300, 700), tinted = desktop.pixelColor(300, 700);
    EXPECT_GT(tinted.blue() - wall.blue(), 10);
    EXPECT_LT(tinted.red(), wall.red());
    QColor underGhost = desktop.pixelColor(1000, 200), wallThere = before.pixelColor(1000, 200);
    EXPECT_NEAR(underGhost.red(), wallThere.red(), 12);
    EXPECT_NEAR(underGhost.green(), wallThere.green(), 12);
    EXPECT_NEAR(underGhost.blue(), wallThere.blue(), 12);
    EXPECT_EQ(desktop.pixelColor(720, 500), before.pixelColor(720, 500));
}

TEST_F(OverlayViewsTest, WithoutTranslucencyBothAreOutlinesThatLeaveWhatIsBeneathClear) {
    // The zone: a ring inside the edge, rounded, and nothing in the middle.
    const QSize zoneSize(400, 300);
    const QRegion ring = zoneOutlineShape(ZoneLook{}, zoneSize);
    for (QPoint p : {QPoint(200, 0), QPoint(200, 3), QPoint(0, 150), QPoint(399, 150), QPoint(200, 299)})
        EXPECT_TRUE(ring.contains(p)) << "on the ring: " << p.x() << "," << p.y();
    for (QPoint p : {QPoint(200, 150), QPoint(200, 5), QPoint(6, 150), QPoint(0, 0), QPoint(399, 299)})
        EXPECT_FALSE(ring.contains(p)) << "clear: " << p.x() << "," << p.y();

    // Painted in its outline form, the ring is the accent colour, opaque.
    auto zone = factory.makeZoneView(std::make_shared<const ZoneLook>());
    auto* zoneView = dynamic_cast<qt::QtView*>(zone.get());
    ASSERT_NE(zoneView, nullptr);
    zoneView->setOutlined(true);
    const QImage outlined = render(*widgetOf(zone), zoneSize, testPalette());
    EXPECT_EQ(alphaAt(outlined, 200, 1), 255);
    expectRgbNear(outlined.pixelColor(200, 1), kAccent, 1, "an opaque accent ring");
    EXPECT_EQ(zoneView->outlineShape(zoneSize), ring);

    // The ghost: dashes along its outline and the caption on a badge in the
    // middle; between them nothing.
    auto look = std::make_shared<GhostLook>();
    const QSize size(500, 360);
    look->outline.frame = Rect(0, 0, size.width(), size.height());
    look->outline.path = look->outline.frame.insetBy(1, 1);
    look->outline.cornerRadius = 16;
    auto ghost = factory.makeGhostView(look);
    QWidget* ghostWidget = widgetOf(ghost);
    const QRegion shape = ghostOutlineShape(*look, size, ghostWidget->font());
    const QRectF badge = ghostBadge(*look, size, ghostWidget->font());
    EXPECT_TRUE(shape.contains(QPoint(250, 180))) << "the badge";
    EXPECT_TRUE(badge.contains(QPointF(250, 180 - look->symbolPointSize / 2)));
    EXPECT_GT(badge.width(), 150) << "wide enough for the invitation";
    EXPECT_FALSE(shape.contains(QPoint(250, 60))) << "between the outline and the badge";
    EXPECT_FALSE(shape.contains(QPoint(60, 180)));
    int on = 0, off = 0;
    for (int x = 40; x < 460; ++x) (shape.contains(QPoint(x, 2)) ? on : off) += 1;
    EXPECT_NEAR(double(on) / (on + off), 10.0 / 17, 0.08) << "dashes of 10 and gaps of 7 along the top";

    ghostWidget->setPalette(testPalette());
    dynamic_cast<qt::QtView*>(ghost.get())->setOutlined(true);
    QImage drawn = render(*ghostWidget, size, testPalette());
    keep(drawn, "ghost_outline.png");
    expectRgbNear(drawn.pixelColor(250, static_cast<int>(badge.top()) + 3), testPalette().color(QPalette::Window), 1,
                  "the badge is a small card");
    expectRgbNear(drawn.pixelColor(60, 2), kAccent, 1, "dashes in the accent colour, seen on any desktop");
}

TEST_F(OverlayViewsTest, TheLayoutBarShowsEveryTemplatesSlotsWithTheHoveredOneInTheAccentColour) {
    auto model = std::make_shared<LayoutBarModel>();
    auto view = factory.makeLayoutBarView(model);
    auto* widget = dynamic_cast<LayoutBarWidget*>(widgetOf(view));
    ASSERT_NE(widget, nullptr);
    // "Main + Stack", its lower right cell.
    model->hovered = LayoutSlot{4, 2};
    view->setNeedsDisplay();
    widget->settle();
    const QSize size(static_cast<int>(LayoutBar::width()), static_cast<int>(LayoutBar::kHeight));
    QPalette palette = testPalette();
    palette.setColor(QPalette::Window, QColor(236, 236, 236));
    const QImage image = render(*widget, size, palette);
    keep(image, "layout_bar.png");

    auto centre = [](const Rect& r) { return QPoint(static_cast<int>(r.midX()), static_cast<int>(r.midY())); };
    expectRgbNear(image.pixelColor(centre(LayoutBar::slotRect(4, 2))), kAccent, 3, "the hovered cell");
    for (const auto& [t, s] : {std::pair{4, 1}, std::pair{0, 0}, std::pair{5, 3}}) {
        const QColor cell = image.pixelColor(centre(LayoutBar::slotRect(t, s)));
        EXPECT_GT(std::abs(cell.red() - kAccent.red()) + std::abs(cell.blue() - kAccent.blue()), 60)
            << "cell " << t << "," << s << " is not highlighted";
    }
    // The active tile is darker than the others; cells of the active tile
    // are stronger than those of the others.
    auto lightness = [&](QPoint p) { return image.pixelColor(p).lightness(); };
    const Rect active = LayoutBar::tileRect(4), other = LayoutBar::tileRect(3);
    EXPECT_LT(lightness(QPoint(static_cast<int>(active.minX()) + 1, static_cast<int>(active.midY()))),
              lightness(QPoint(static_cast<int>(other.minX()) + 1, static_cast<int>(other.midY()))));
    EXPECT_LT(lightness(centre(LayoutBar::slotRect(4, 1))), lightness(centre(LayoutBar::slotRect(3, 1))));
    // The strip's corners are rounded off: nothing painted at the very corner.
    EXPECT_EQ(alphaAt(image, 0, 0), 0);
    EXPECT_GT(alphaAt(image, size.width() / 2, 2), 200);
    // Something is written under each tile: its name.
    for (int i = 0; i < 6; ++i) {
        const Rect label = LayoutBar::labelFrame(i);
        int dark = 0;
        for (int x = static_cast<int>(label.minX()); x < static_cast<int>(label.maxX()); ++x)
            for (int y = static_cast<int>(label.minY()); y < static_cast<int>(label.minY()) + 12; ++y)
                dark += image.pixelColor(x, y).lightness() < 160;
        EXPECT_GT(dark, 10) << "the name of tile " << i;
    }

    // Without a compositor: shaped to the rounded strip, drawn opaque.
    auto* qtView = dynamic_cast<qt::QtView*>(view.get());
    const QRegion shape = qtView->outlineShape(size);
    EXPECT_FALSE(shape.contains(QPoint(0, 0)));
    EXPECT_TRUE(shape.contains(QPoint(320, 52)));
    qtView->setOutlined(true);
    const QImage opaque = render(*widget, size, palette);
    keep(opaque, "layout_bar_opaque.png");
    EXPECT_EQ(alphaAt(opaque, 320, 90), 255);
}

} // namespace
} // namespace halvorin::views

namespace halvorin::views {
namespace {

TEST_F(OverlayViewsTest, TheSwitchPillIsAnOutlinedCapsuleAButtonToAssistiveTechnologiesAndAPointingHand) {
    int presses = 0, drags = 0;
    auto view = factory.makeSwitchPillView(
        std::make_shared<const SwitchPillLook>(), [&] { ++presses; }, [&] { ++drags; });
    QWidget* widget = widgetOf(view);
    ASSERT_NE(widget, nullptr);
    const QSize size(104, 28);
    QImage image = render(*widget, size, testPalette());
    keep(image, "switch_pill.png");

    // A capsule: the round ends leave the corners clear, the middle of the
    // top and bottom edges is the accent outline.
    for (QPoint p : {QPoint(0, 0), QPoint(103, 0), QPoint(0, 27), QPoint(103, 27)})
        EXPECT_LT(alphaAt(image, p.x(), p.y()), 10) << p.x() << "," << p.y();
    // The outline, inside the border: the accent at 0.7 over the fill.
    for (QPoint p : {QPoint(52, 0), QPoint(52, 27), QPoint(0, 14), QPoint(103, 14)}) {
        const QColor c = image.pixelColor(p);
        EXPECT_GE(c.alpha(), 150) << p.x() << "," << p.y();
        EXPECT_GT(c.blue() - c.red(), 80) << p.x() << "," << p.y() << ": the accent's blue";
    }
    EXPECT_LT(image.pixelColor(52, 4).blue() - image.pixelColor(52, 4).red(), 30) << "the fill inside is not";
    // The symbol on the left and the label on the right are drawn in the
    // text colour over the filled middle.
    auto inked = [&](int from, int to) {
        int count = 0;
        for (int x = from; x < to; ++x)
            for (int y = 6; y < 22; ++y)
                if (image.pixelColor(x, y).lightness() < 90) ++count;
        return count;
    };
    EXPECT_GT(inked(12, 34), 10) << "the swap symbol";
    EXPECT_GT(inked(36, 96), 30) << "the label";
    EXPECT_GE(alphaAt(image, 52, 14), 200) << "filled inside";

    EXPECT_EQ(widget->cursor().shape(), Qt::PointingHandCursor);

    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(widget);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->role(), QAccessible::Button);
    EXPECT_EQ(element->text(QAccessible::Name), "Switch this side");
    EXPECT_EQ(element->text(QAccessible::Help), "Choose another window to take this window's place");
    EXPECT_EQ(element->text(QAccessible::Description), "Choose another window to take this window's place");
    QAccessibleActionInterface* actions = element->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(presses, 1) << "an assistive technology's press";

    // A left click presses it; another button does not.
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(52, 14));
    QTest::mouseClick(widget, Qt::RightButton, {}, QPoint(52, 14));
    EXPECT_EQ(presses, 2);
    EXPECT_EQ(drags, 0);

    // A press whose pointer moves on with the button down is a drag and no
    // click, once it has gone past a tremble; a tremble still clicks.
    struct Case {
        const char* what;
        QPoint to;
        int presses, drags;
    };
    const Case cases[] = {
        {"a tremble", QPoint(53, 15), 1, 0},
        {"a move along the title bar", QPoint(70, 14), 0, 1},
        {"a move down off the pill", QPoint(52, 40), 0, 1},
    };
    for (const Case& c : cases) {
        presses = drags = 0;
        QTest::mousePress(widget, Qt::LeftButton, {}, QPoint(52, 14));
        QMouseEvent move(QEvent::MouseMove, QPointF(c.to), widget->mapToGlobal(QPointF(c.to)), Qt::NoButton,
                         Qt::LeftButton, {});
        QApplication::sendEvent(widget, &move);
        QApplication::sendEvent(widget, &move);
        QTest::mouseRelease(widget, Qt::LeftButton, {}, c.to);
        EXPECT_EQ(presses, c.presses) << c.what;
        EXPECT_EQ(drags, c.drags) << c.what << " (once, however far it goes)";
    }

    // Without a compositor the window takes the capsule's shape.
    auto* qtView = dynamic_cast<qt::QtView*>(view.get());
    const QRegion shape = qtView->outlineShape(size);
    EXPECT_TRUE(shape.contains(QPoint(52, 14)));
    EXPECT_FALSE(shape.contains(QPoint(0, 0)));
    EXPECT_FALSE(shape.contains(QPoint(103, 27)));
}

} // namespace
} // namespace halvorin::views
