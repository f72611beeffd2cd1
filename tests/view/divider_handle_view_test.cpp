// The divider handle as painted: the bar, the swap button and its hover, the
// grow-in and the shimmer, where it takes the pointer, what its pointer
// events and an assistive technology's press do. Renders, over two pale
// windows so that they can be looked at, are kept in renders/.
#include "manipulation/DividerHandle.h"
#include "platform/qt/QtPanel.h"
#include "views/DividerHandleView.h"
#include "views/QtOverlayViews.h"

#include "support/QtTestApp.h"
#include "support/SimDesktopFixture.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

// Qt's font database keeps a fontconfig pattern for the life of the
// process, which LeakSanitizer reports at exit; it is not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace halvorin::views {
namespace {

// Set apart so that a pixel tells which colour painted it: the accent has far more blue than red,
// while the text colour and white have equal amounts of both.
const QColor kAccent(0, 120, 215);
const QColor kText(20, 20, 20);
const QColor kWindow(236, 236, 236);

// Drives one handle view without a real pointer or real time. Two clocks are moved by hand:
// `clock` sets the widget's animation time, and advance() runs what waits on the simulated
// desktop's queue.
class DividerHandleViewTest : public test::SimDesktopFixture {
protected:
    void SetUp() override {
        SimDesktopFixture::SetUp();
        // Qt needs its application object before the first widget is made.
        test::qtApp<QApplication>();
        model = std::make_shared<HandleModel>();
        handle = std::make_shared<HandleView>(model);
        handle->onDragBegan = [this] { calls.push_back("began"); };
        // The distances are cut to whole numbers so that they compare as plain text.
        handle->onDrag = [this](Size t) {
            calls.push_back("drag " + std::to_string(static_cast<int>(t.width)) + "," +
                            std::to_string(static_cast<int>(t.height)));
        };
        handle->onDragEnded = [this] { calls.push_back("ended"); };
        handle->onDoubleClick = [this] { calls.push_back("double"); };
        handle->onSwap = [this] { calls.push_back("swap"); };
        view = factory.makeDividerHandleView(handle);
        // The reference cast throws if the view is not a Qt one; the pointer cast gives null for
        // another kind of widget, which the next line turns into a fatal failure before the body
        // of the test can use it.
        widget = dynamic_cast<DividerHandleWidget*>(dynamic_cast<qt::QtView&>(*view).widget());
        ASSERT_NE(widget, nullptr);
        model->onChange = [this] { view->setNeedsDisplay(); };
        // The widget's animations read this clock, so a frame depends only on the value a test has
        // set.
        widget->setClock([this] { return clock; });
        // Fixed colours keep the pixel checks independent of the theme the tests run under.
        QPalette palette = QApplication::palette();
        palette.setColor(QPalette::Highlight, kAccent);
        palette.setColor(QPalette::WindowText, kText);
        palette.setColor(QPalette::Window, kWindow);
        widget->setPalette(palette);
        widget->resize(size);
    }
    void TearDown() override {
        // The callback uses `view`, so it is taken away before the view is released; both go while
        // the simulated desktop is still installed.
        model->onChange = nullptr;
        view.reset();
        SimDesktopFixture::TearDown();
    }

    // What the widget paints over a transparent background, unpremultiplied.
    QImage render() {
        // Tests change `size` between renders, and the widget follows here.
        widget->resize(size);
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // Only DrawChildren is passed: without the window background flag, the pixels the handle
        // leaves alone stay transparent.
        widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image.convertToFormat(QImage::Format_ARGB32);
    }
    // Kept three times as large over the seam of two pale windows.
    static void keep(const QImage& image, const QString& name) {
        // The margin leaves some of both windows in sight: a 26×400 handle gives a scene of
        // 86×460, saved at 258×1380.
        const int margin = 30;
        QImage scene(image.width() + 2 * margin, image.height() + 2 * margin, QImage::Format_ARGB32);
        QPainter p(&scene);
        // The longer side tells which way the seam runs, and so whether the first window is the
        // left half or the upper one.
        const bool vertical = image.height() > image.width();
        const QRect first = vertical ? QRect(0, 0, scene.width() / 2, scene.height())
                                     : QRect(0, 0, scene.width(), scene.height() / 2);
        p.fillRect(scene.rect(), QColor(250, 250, 250));
        p.fillRect(first, QColor(225, 232, 240));
        p.drawImage(margin, margin, image);
        p.end();
        QDir().mkpath(HALVORIN_RENDER_DIR);
        scene.scaled(scene.size() * 3, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .save(QString(HALVORIN_RENDER_DIR) + "/" + name);
    }
    static int alpha(const QImage& image, int x, int y) { return image.pixelColor(x, y).alpha(); }
    // Red, green and blue added up and weighted by opacity, from 0 for a clear pixel to 765 for
    // solid white. The text colour at full opacity gives 60.
    static int brightness(const QImage& image, int x, int y) {
        const QColor c = image.pixelColor(x, y);
        return (c.red() + c.green() + c.blue()) * c.alpha() / 255;
    }

    // The middle of the handle is at (13, 200), which is where the swap button sits.
    QSize size{26, 400};
    double clock = 0;
    QtOverlayViews factory;
    std::shared_ptr<HandleModel> model;
    std::shared_ptr<HandleView> handle;
    std::shared_ptr<platform::View> view;
    // Borrowed from `view`, so not to be used once TearDown() has released it.
    DividerHandleWidget* widget = nullptr;
    std::vector<std::string> calls;
};

TEST_F(DividerHandleViewTest, PaintsTheBarAndButtonIdleShimmeringDraggedAndHovered) {
    // Idle, at the start of a shimmer pass: the light is still before the bar.
    model->setShimmering(true);
    const QImage idle = render();
    keep(idle, "divider_handle_idle.png");
    const int cx = 13, cy = 200;
    EXPECT_GT(alpha(idle, cx, 60), 150) << "the bar";
    EXPECT_LT(brightness(idle, cx, 60), 60) << "in the text colour";
    // With 14 points free at each end, the bar on a 400-point span runs from 14 to 386, which is
    // 372 long.
    EXPECT_EQ(alpha(idle, cx, 4), 0) << "14 points short of the span's ends";
    EXPECT_EQ(alpha(idle, 1, 60), 0) << "clear beside the bar";
    EXPECT_GT(brightness(idle, cx + 4, cy), 180) << "the button's face";
    // Starts at the highest brightness there is. The search covers 9×9 pixels, so the check does
    // not depend on where exactly the symbol's strokes fall.
    int darkest = 255 * 3;
    for (int y = cy - 4; y <= cy + 4; ++y)
        for (int x = cx - 4; x <= cx + 4; ++x) darkest = std::min(darkest, brightness(idle, x, y));
    EXPECT_LT(darkest, 200) << "its symbol";

    // Mid-pass: a band of light on the bar.
    clock = 0.3 * kShimmerPeriod;
    const QImage shimmer = render();
    keep(shimmer, "divider_handle_mid_shimmer.png");
    // The band's middle: 14 + 0.3 × (372 + 90) − 90 + 45.
    EXPECT_GT(brightness(shimmer, cx, 108), brightness(idle, cx, 108) + 150);
    // The band is 90 long and centred near 108, so it covers about 63 to 153 and leaves 330 as it
    // was.
    EXPECT_EQ(brightness(shimmer, cx, 330), brightness(idle, cx, 330)) << "only where the band is";
    EXPECT_TRUE(widget->isAnimating() || !widget->isVisible());

    // Dragged: the accent colour and no shimmer.
    model->setActive(true);
    // Shimmering is still on and the clock still stands mid-pass, so the light would be at 108 if
    // dragging did not take precedence.
    const QImage dragged = render();
    keep(dragged, "divider_handle_dragged.png");
    const QColor bar = dragged.pixelColor(cx, 108);
    // White has as much blue as red, so a clear surplus of blue can only come from the accent.
    EXPECT_GT(bar.blue(), bar.red() + 100) << "accent, not the shimmer's white";

    // Over the button: it springs to 1.12 with an accent ring and symbol.
    model->setActive(false);
    model->setShimmering(false);
    // The baseline for the hover: neither dragged nor shimmering, with the button at its normal
    // size.
    const QImage plain = render();
    model->setHoveringSwap(true);
    // Two seconds are enough for the hover spring to settle.
    clock += 2;
    const QImage hovered = render();
    keep(hovered, "divider_handle_disc_hovered.png");
    EXPECT_EQ(alpha(plain, cx + 12, cy), alpha(idle, cx + 12, cy));
    // 12 points from the centre is close to the edge of the resting disc, so a slight growth
    // already makes this pixel much more opaque.
    EXPECT_GT(alpha(hovered, cx + 12, cy), alpha(plain, cx + 12, cy) + 100) << "the larger button";
    const QColor ring = hovered.pixelColor(cx + 11, cy);
    EXPECT_GT(ring.blue(), ring.red() + 60) << "an accent ring";
}

TEST_F(DividerHandleViewTest, GrowsInFromWhereThePointerArrivedAndLiesAcrossAHorizontalSeam) {
    model->setAnchor(0.25);
    model->grow();
    const QImage collapsed = render();
    EXPECT_EQ(alpha(collapsed, 13, 100), 0) << "the bar has not appeared yet";
    // grow() leaves the bar collapsed until the desktop's queue runs; this tiny step is enough for
    // that and leaves the widget's own clock alone.
    advance(0.001);
    ASSERT_TRUE(model->grown());
    ASSERT_TRUE(widget->isAnimating()) << "a spring runs";
    // Moves the animation clock only, to a moment when the spring is under way but far from
    // settled.
    clock += 0.08;
    const QImage growing = render();
    keep(growing, "divider_handle_growing.png");
    // Early in the spring the bar is short, around a quarter of the way down.
    EXPECT_GT(alpha(growing, 13, 100), 0);
    // The bar spreads from its anchor, at 14 + 0.25 × 372 = 107, so the far end is reached last.
    EXPECT_EQ(alpha(growing, 13, 360), 0);
    clock += 2;
    EXPECT_GT(alpha(render(), 13, 360), 150) << "at full length once settled";

    // With Reduce Motion the bar is there at once.
    desktop.workspace().setReduceMotion(true);
    model->grow();
    advance(0.001);
    // `clock` has not moved since grow(), so a spring would still be at its start here.
    EXPECT_GT(alpha(render(), 13, 360), 150);

    // Takes effect at the next render(), which resizes the widget; by then the model is horizontal
    // as well.
    size = QSize(400, 26);
    model->setVertical(false);
    model->setShimmering(true);
    clock = 0.3 * kShimmerPeriod;
    const QImage horizontal = render();
    keep(horizontal, "divider_handle_horizontal.png");
    EXPECT_GT(alpha(horizontal, 60, 13), 150);
    EXPECT_EQ(alpha(horizontal, 60, 1), 0);
    // The length is 400 again, so the band's middle is at 108 as in the vertical case, now
    // measured along x. The text colour alone cannot exceed 60.
    EXPECT_GT(brightness(horizontal, 108, 13), 250) << "the light sweeps from the leading end";
}

// What a widget was asked to paint.
class PaintedRegions final : public QObject {
public:
    QRegion painted;

protected:
    // Adds up the regions of the paint events and passes each event on, so that the widget still
    // paints.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(event)->region();
        return QObject::eventFilter(watched, event);
    }
};

TEST_F(DividerHandleViewTest, AShimmerFrameAtRestRepaintsOnlyTheBandsItMovesAndShowsTheWholeFrame) {
    // A screen-high seam: the band of light is a fifth of the bar.
    size = QSize(26, 1200);
    model->setShimmering(true);
    widget->resize(size);
    // Only a shown widget gets paint events from update requests. The first full paint is dealt
    // with before the filter goes in, so that it is not counted.
    widget->show();
    QApplication::processEvents();
    PaintedRegions regions;
    widget->installEventFilter(&regions);
    struct Case {
        const char* where;
        double phase;
    };
    // By the mid-pass formula with a bar of 1172 and a band of about 234, phase 0.45 puts the band
    // at about 412 to 647, across the button at 600.
    for (const Case& c : {Case{"near the start", 0.2}, Case{"over the button", 0.45},
                          Case{"leaving the end as the next enters", 0.99}}) {
        SCOPED_TRACE(c.where);
        clock = c.phase * kShimmerPeriod;
        QImage screen = render(); // what the screen shows before the frame
        // Cleared after render(), because rendering sends the widget a paint event too and the
        // filter would count the whole handle.
        regions.painted = {};
        clock += kShimmerFrameMs / 1000.0;
        // The frame is asked for directly instead of waiting for a timer; handling events then
        // delivers the repaints it requested.
        widget->frameTick();
        QApplication::processEvents();
        // Copied because the renders below send further paint events, which add to the filter's
        // region.
        const QRegion painted = regions.painted;
        // An empty region would pass the area check below without showing anything.
        ASSERT_FALSE(painted.isEmpty());
        qint64 area = 0;
        // A QRegion's rectangles do not overlap, so their areas add up to the exact total.
        for (const QRect& r : painted) area += qint64(r.width()) * r.height();
        EXPECT_LT(area, qint64(size.width()) * size.height() / 2) << "not the whole bar";
        // That region painted over the frame before is the whole new frame.
        {
            QPainter clear(&screen);
            // The handle has translucent pixels. Painted over the old frame they would blend with
            // it, so the region is emptied first; the ordinary mode would leave the old pixels, as
            // a transparent fill changes nothing there.
            clear.setCompositionMode(QPainter::CompositionMode_Clear);
            for (const QRect& r : painted) clear.fillRect(r, Qt::transparent);
        }
        QImage premultiplied = screen.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // (render puts the region's corner at the offset given.)
        widget->render(&premultiplied, painted.boundingRect().topLeft(), painted, QWidget::DrawChildren);
        // Compares every pixel: a strip that changed but was not repainted would still show the
        // old frame and fail here.
        EXPECT_TRUE(premultiplied.convertToFormat(QImage::Format_ARGB32) == render());
    }
    EXPECT_TRUE(widget->isAnimating()) << "the shimmer goes on";
    widget->removeEventFilter(&regions);
}

TEST_F(DividerHandleViewTest, TakesThePointerOnTheBandAndTheButtonAndSaysWhatItDoes) {
    const QRegion vertical = dividerHandleHitShape(size, true);
    // The band begins 7 points left of the centre line: x = 6 belongs to it and x = 5 does not.
    EXPECT_TRUE(vertical.contains(QPoint(13 - 7, 20)));
    EXPECT_FALSE(vertical.contains(QPoint(13 - 8, 20)));
    EXPECT_TRUE(vertical.contains(QPoint(13 + 12, 200))) << "the disc reaches past the band";
    EXPECT_FALSE(vertical.contains(QPoint(0, 0)));
    const QRegion horizontal = dividerHandleHitShape(QSize(400, 26), false);
    EXPECT_TRUE(horizontal.contains(QPoint(20, 13 + 6)));
    EXPECT_FALSE(horizontal.contains(QPoint(20, 13 + 8)));

    widget->show();
    EXPECT_EQ(widget->toolTip(), QString::fromUtf8("Drag to resize both · Double-click for 50/50 · ⇄ swaps sides"));
    // Over the bar the cursor shows the direction of the resize, over the button a hand; the
    // second move also sets the model's hover state.
    QTest::mouseMove(widget, QPoint(13, 60));
    EXPECT_EQ(widget->cursor().shape(), Qt::SizeHorCursor);
    QTest::mouseMove(widget, QPoint(13, 200));
    EXPECT_EQ(widget->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(model->hoveringSwap());

    // A drag on the bar, a click off the band, a click and a double-click on the button.
    QTest::mousePress(widget, Qt::LeftButton, {}, QPoint(13, 60));
    // Built by hand to state that the left button is held during the move. From (13, 60) to (16,
    // 56) is 3 to the right and 4 up, reported as "3,4", so the height of a drag grows upwards.
    QMouseEvent move(QEvent::MouseMove, QPointF(16, 56), widget->mapToGlobal(QPointF(16, 56)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(widget, &move);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, QPoint(16, 56));
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(2, 60));
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(13, 200));
    // The click at x = 2 leaves no entry, and the click on the button gives a swap without a drag
    // around it.
    EXPECT_EQ(calls, (std::vector<std::string>{"began", "drag 3,4", "ended", "swap"}));
    calls.clear();
    QTest::mouseDClick(widget, Qt::LeftButton, {}, QPoint(13, 60));
    // The presses that belong to a double-click do not begin a drag, since the pointer never
    // moves.
    EXPECT_EQ(calls, (std::vector<std::string>{"double"}));

    // Qt owns the interface it returns, so the test does not delete it.
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(widget);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->role(), QAccessible::Separator);
    EXPECT_EQ(element->text(QAccessible::Name), "Divider between windows");
    const QString help = "Drag to resize both windows. Double-click to split evenly. The swap button exchanges them.";
    EXPECT_EQ(element->text(QAccessible::Help), help);
    EXPECT_EQ(element->text(QAccessible::Description), help);
    QAccessibleActionInterface* actions = element->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    calls.clear();
    // An assistive technology has no pointer to aim with, so its press on the handle as a whole
    // stands for the swap button.
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(calls, (std::vector<std::string>{"swap"}));
    widget->hide();
}

TEST_F(DividerHandleViewTest, ItsPanelTakesThePointerOnlyOnTheBandAndTheButton) {
    struct Call {
        WId window;
        QRegion region;
    };
    std::vector<Call> shapes;
    // Replaces the setter for every panel and records the calls instead. It refers to the local
    // `shapes`, so it has to be taken out again before this test returns.
    qt::setInputShapeSetter([&](WId window, const QRegion& region) { shapes.push_back({window, region}); });
    {
        qt::QtPanel plain(desktop.mainQueue());
        plain.setContentView(std::make_shared<qt::QtView>(new QWidget));
        plain.setFrame(Rect(0, 0, 100, 100));
        plain.orderFrontRegardless();
        EXPECT_TRUE(shapes.empty()) << "a panel whose content has no shape keeps the default";

        qt::QtPanel panel(desktop.mainQueue());
        panel.setContentView(view);
        panel.setFrame(Rect(100, 100, 26, 400));
        EXPECT_TRUE(shapes.empty()) << "no native window yet";
        panel.orderFrontRegardless();
        // Showing the panel creates its native window, and the shape is sent once at that point.
        ASSERT_EQ(shapes.size(), 1u);
        EXPECT_EQ(shapes[0].window, panel.window()->winId());
        EXPECT_EQ(shapes[0].region, dividerHandleHitShape(QSize(26, 400), true));
        // Same size at another place: the shape is relative to the window, so it still fits.
        panel.setFrame(Rect(300, 100, 26, 400));
        EXPECT_EQ(shapes.size(), 1u) << "moving along with a drag sends nothing";
        // The orientation changes before the frame, so that the shape sent for the new size is
        // already the horizontal one.
        model->setVertical(false);
        panel.setFrame(Rect(100, 100, 400, 26));
        ASSERT_EQ(shapes.size(), 2u);
        EXPECT_EQ(shapes[1].region, dividerHandleHitShape(QSize(400, 26), false));
        panel.orderOut();
        plain.orderOut();
    }
    // Undone after the inner block, so the panels are gone before the recording setter is.
    qt::setInputShapeSetter(nullptr);
}

} // namespace
} // namespace halvorin::views
