// Qt panels: AppKit frames in Qt's coordinates, window flags that keep them
// out of the way, and content drawn with the layer's opacity and offset.
#include "platform/qt/QtPanel.h"
#include "platform/qt/QtView.h"
#include "platform/sim/VirtualMainQueue.h"

#include "support/QtTestApp.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

namespace halvorin::qt {
namespace {

using platform::LayerAnimation;
using platform::TimingFunction;
namespace keypath = platform::keypath;

// Tests the conversion between AppKit frames and Qt's global coordinates, then the panels placed
// with it: window flags, opacity, drawn content, animations, outline masks and tool tips. A panel
// gets its content as a QtView around a plain widget, and results are read from the panel, its
// window or the pixels grabbed from it. Animation time comes from a virtual queue that the tests
// advance by hand, so values at a given moment are exact.
TEST(FrameConversion, AppKitToQtGlobalAndBack) {
    struct Case {
        const char* name;
        QRect primary;
        Rect appKit;
        QRect qt;
    };
    // AppKit's y runs up from the primary screen's bottom edge, so Qt's y is the primary's top
    // plus its height, less the frame's y and height. The first row gives 0 + 900 - (0 + 875) =
    // 25, the last 1080 + 900 - (10 + 100) = 1870. x only adds the primary's left edge.
    const Case cases[] = {
        {"below a 25 point top bar", {0, 0, 1440, 900}, {0, 0, 1440, 875}, {0, 25, 1440, 875}},
        {"a window in the middle", {0, 0, 1440, 900}, {100, 200, 300, 400}, {100, 300, 300, 400}},
        {"the whole primary screen", {0, 0, 1920, 1080}, {0, 0, 1920, 1080}, {0, 0, 1920, 1080}},
        {"a screen above the primary", {0, 0, 1440, 900}, {0, 900, 1920, 1080}, {0, -1080, 1920, 1080}},
        {"a screen left of the primary", {0, 0, 1440, 900}, {-1280, 0, 1280, 1024}, {-1280, -124, 1280, 1024}},
        {"primary not at the root origin", {1920, 0, 1440, 900}, {0, 0, 1440, 875}, {1920, 25, 1440, 875}},
        {"primary below another screen", {0, 1080, 1440, 900}, {10, 10, 100, 100}, {10, 1870, 100, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toQtGlobal(c.appKit, c.primary), c.qt);
        EXPECT_EQ(fromQtGlobal(c.qt, c.primary), c.appKit);
    }
}

// Frames are device pixels; Qt places windows in its own pixels, each
// screen scaled by its ratio from its top-left corner.
TEST(FrameConversion, DevicePixelsToScaledScreensAndBack) {
    // One 1920x1200 screen at twice the scale; a second 3840x2160 one right
    // of a 1920x1080 primary at twice the scale, the primary at one.
    const std::vector<QtScreen> doubled = {{{0, 0, 960, 600}, 2.0}};
    // Screen rectangles are in Qt's pixels: the second one covers 3840x2160 device pixels, though
    // it is listed as 1920x1080.
    const std::vector<QtScreen> mixed = {{{0, 0, 1920, 1080}, 1.0}, {{1920, 0, 1920, 1080}, 2.0}};
    struct Case {
        const char* name;
        std::vector<QtScreen> screens;
        Rect appKit;
        QRect qt;
    };
    // The flip comes first, in device pixels, then the scaling from the screen's corner. In the
    // first row the top is 1200 - (6 + 1148) = 46, which halves to 23. In the last row the top is
    // 1080 - (280 + 600) = 200, which halves to 100, and x is 1920 + (2020 - 1920) / 2 = 1970.
    const Case cases[] = {
        // X's (6, 46, 948, 1148): the left half below a panel, inside a gap.
        {"the left half at twice the scale", doubled, {6, 6, 948, 1148}, {3, 23, 474, 574}},
        {"the whole screen at twice the scale", doubled, {0, 0, 1920, 1200}, {0, 0, 960, 600}},
        {"on the primary of mixed scales", mixed, {100, 280, 800, 600}, {100, 200, 800, 600}},
        // X's (2020, 200, 800, 600) on the second screen.
        {"on the doubled screen of mixed scales", mixed, {2020, 280, 800, 600}, {1970, 100, 400, 300}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toQtGlobal(c.appKit, c.screens), c.qt);
        EXPECT_EQ(fromQtGlobal(c.qt, c.screens), c.appKit);
        // The pointer at the rectangle's top-left corner is at its frame's corner.
        EXPECT_EQ(toAppKitPoint(QPointF(c.qt.topLeft()), c.screens), Point(c.appKit.minX(), c.appKit.maxY()));
    }
    EXPECT_EQ(toQtGlobal(Rect(0, 0, 10, 10), std::vector<QtScreen>{}), QRect()) << "no screen, no place";
}

TEST(FrameConversion, FractionalFramesGrowOutwardsAndBadFramesGiveNothing) {
    // Both edges are rounded outwards and the size follows from them: x 10.5..110.75 becomes
    // 10..111, so the width is 101, and y 739..790 gives a height of 51.
    QRect primary(0, 0, 1000, 800);
    // AppKit y 10.5..60.75 is Qt y 739.25..789.5: whole pixels 739..790.
    EXPECT_EQ(toQtGlobal(Rect(10.5, 10.5, 100.25, 50.25), primary), QRect(10, 739, 101, 51));
    // A negative size is read standardised, as Core Graphics reads it.
    EXPECT_EQ(toQtGlobal(Rect(110, 300, -100, -100), primary), QRect(10, 500, 100, 100));
    EXPECT_EQ(toQtGlobal(Rect::null(), primary), QRect());
    // C++ defines no integer value for a NaN, so such a frame must be turned away before it is
    // rounded.
    EXPECT_EQ(toQtGlobal(Rect(0, 0, std::nan(""), 10), primary), QRect());
}

// A widget that fills itself with one colour.
class SolidWidget : public QWidget {
public:
    explicit SolidWidget(QColor color) : m_color(color) {}

protected:
    // The fill blends over what is there, so a transparent colour leaves the background showing;
    // the opaque fallback test relies on this.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), m_color); }

private:
    QColor m_color;
};

class QtPanelTest : public ::testing::Test {
protected:
    // Qt needs the application object before the first widget, and the test bodies create panels
    // at once.
    void SetUp() override { test::qtApp<QApplication>(); }

    std::shared_ptr<QtView> solidView(QColor color = Qt::red) {
        return std::make_shared<QtView>(new SolidWidget(color));
    }
    // ARGB32 holds colours that are not multiplied by their alpha, so pixels compare directly with
    // qRgba values.
    QImage grab(QtPanel& panel) { return panel.window()->grab().toImage().convertToFormat(QImage::Format_ARGB32); }

    // Belongs to the fixture and so outlives the panels, which are local to each test and keep
    // using it.
    sim::VirtualMainQueue queue;
};

TEST_F(QtPanelTest, FrameIsPlacedInQtCoordinatesAndReadBackAsSet) {
    QtPanel panel(queue);
    QRect primary = primaryScreenGeometry();
    ASSERT_FALSE(primary.isEmpty()) << "the off-screen platform has one screen";
    // The last frame has fractional edges. The window can only take whole pixels, so frame() must
    // return the value that was set and not one read back from the window.
    const Rect frames[] = {{0, 0, 200, 100}, {40, 60, 320, 240}, {10.5, 20.25, 99.5, 50}};
    for (const Rect& frame : frames) {
        panel.setFrame(frame);
        EXPECT_EQ(panel.frame(), frame);
        EXPECT_EQ(panel.window()->geometry(), toQtGlobal(frame, primary));
    }
}

TEST_F(QtPanelTest, OverlayWindowFlagsAndAttributes) {
    QtPanel panel(queue);
    QWidget* w = panel.window();
    Qt::WindowFlags flags = w->windowFlags();
    // Qt's window types share bits, and a splash screen contains all those of Qt::Tool, so the
    // masked value is compared as a whole.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    for (Qt::WindowType f : {Qt::FramelessWindowHint, Qt::WindowDoesNotAcceptFocus, Qt::X11BypassWindowManagerHint})
        EXPECT_TRUE(flags.testFlag(f)) << f;
    EXPECT_FALSE(flags.testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(w->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(w->testAttribute(Qt::WA_ShowWithoutActivating));
}

TEST_F(QtPanelTest, LevelAndClickThroughChangeAShownPanelInPlace) {
    QtPanel panel(queue);
    panel.setFrame({0, 0, 100, 100});
    panel.orderFrontRegardless();
    ASSERT_TRUE(panel.isVisible());

    // QWidget::setWindowFlags hides a widget that is shown, so a panel that changes its flags has
    // to stay on screen by other means.
    panel.setLevel(platform::panelLevel::kFloating);
    panel.setIgnoresMouseEvents(true);
    EXPECT_TRUE(panel.window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(panel.window()->windowFlags().testFlag(Qt::WindowTransparentForInput));
    // The native window has flags of its own; a change to the widget's flags alone would not reach
    // a window already shown.
    EXPECT_TRUE(panel.window()->windowHandle()->flags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(panel.isVisible()) << "changing flags must not hide the panel";
    EXPECT_TRUE(panel.ignoresMouseEvents());

    panel.setIgnoresMouseEvents(false);
    panel.setLevel(platform::panelLevel::kNormal);
    EXPECT_FALSE(panel.window()->windowHandle()->flags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_FALSE(panel.window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(panel.isVisible());

    panel.orderOut();
    EXPECT_FALSE(panel.isVisible());
}

TEST_F(QtPanelTest, AlphaIsTheWindowOpacity) {
    QtPanel panel(queue);
    panel.setAlpha(0.4);
    EXPECT_DOUBLE_EQ(panel.alpha(), 0.4);
    // QWidget stores its opacity in coarse steps, hence the tolerance, while alpha() gives back
    // the exact number.
    EXPECT_NEAR(panel.window()->windowOpacity(), 0.4, 0.01);
    // Window opacity ends at 1, so a larger alpha shows as fully opaque.
    panel.setAlpha(3);
    EXPECT_NEAR(panel.window()->windowOpacity(), 1.0, 0.01);
}

TEST_F(QtPanelTest, ContentFillsThePanelWithItsAlpha) {
    QtPanel panel(queue);
    panel.setFrame({0, 0, 40, 30});
    EXPECT_EQ(panel.contentLayer(), nullptr) << "no layer without a content view";
    panel.setContentView(solidView());

    QImage full = grab(panel);
    ASSERT_EQ(full.size(), QSize(40, 30));
    EXPECT_EQ(full.pixel(0, 0), qRgba(255, 0, 0, 255));
    // The last pixel of a 40x30 image; together with the first it shows that the content reaches
    // both corners.
    EXPECT_EQ(full.pixel(39, 29), qRgba(255, 0, 0, 255));

    // Half of 255 is 127.5, so the check allows for rounding on either side of 128.
    panel.setContentAlpha(0.5);
    EXPECT_NEAR(qAlpha(grab(panel).pixel(20, 15)), 128, 3);
    panel.setContentAlpha(0);
    EXPECT_EQ(qAlpha(grab(panel).pixel(20, 15)), 0);
}

TEST_F(QtPanelTest, RunningAnimationsDriveWhatIsDrawnAndTheFrameTimer) {
    QtPanel panel(queue);
    panel.setFrame({0, 0, 40, 40});
    panel.setContentView(solidView());
    platform::LayerAnimations* layer = panel.contentLayer();
    ASSERT_NE(layer, nullptr);
    EXPECT_FALSE(panel.isRepainting()) << "idle without animations";

    // What a fade-in with a 10 point slide from below adds.
    layer->add("fade", LayerAnimation{keypath::kOpacity, 0, 1, 1.0, TimingFunction::linear});
    layer->add("slide", LayerAnimation{keypath::kTranslationY, -10, 0, 1.0, TimingFunction::linear});
    EXPECT_TRUE(panel.isRepainting());

    // Half of the 1 second duration. The slide stands at -5 in AppKit's upward direction, which is
    // 5 pixels down in Qt, so rows 0 to 4 are clear: row 2 shows nothing and row 20 the half-faded
    // content.
    queue.advance(0.5);
    EXPECT_NEAR(panel.drawnContentOpacity(), 0.5, 1e-9);
    EXPECT_NEAR(panel.drawnContentOffset(), 5, 1e-9) << "half way up from 10 points below";
    // The frame timer applies what the layer presents; drive one frame.
    panel.setContentAlpha(1);
    QImage mid = grab(panel);
    EXPECT_EQ(qAlpha(mid.pixel(20, 2)), 0) << "rows above the lowered content are clear";
    EXPECT_NEAR(qAlpha(mid.pixel(20, 20)), 128, 3);

    // Brings the time to 1.1, past the end of both animations, so the model's values are drawn
    // again.
    queue.advance(0.6);
    EXPECT_FALSE(layer->isAnimating());
    EXPECT_FALSE(panel.isRepainting()) << "the timer stops with the last animation";
    EXPECT_DOUBLE_EQ(panel.drawnContentOpacity(), 1);
    EXPECT_DOUBLE_EQ(panel.drawnContentOffset(), 0);
    EXPECT_EQ(grab(panel).pixel(20, 2), qRgba(255, 0, 0, 255));
}

TEST_F(QtPanelTest, AFadeOutDrawsThePresentationOverTheModelAlpha) {
    QtPanel panel(queue);
    panel.setFrame({0, 0, 20, 20});
    panel.setContentView(solidView());
    bool completed = false;
    // As a fade-out sets it up: the model alpha is already 0.
    panel.setContentAlpha(0);
    panel.contentLayer()->add("fade", LayerAnimation{keypath::kOpacity, 0.8, 0, 0.2, TimingFunction::linear},
                              [&] { completed = true; });
    // No time has passed, so the animation's start value is drawn; using the model's 0 here would
    // make the content vanish before the fade.
    EXPECT_NEAR(panel.drawnContentOpacity(), 0.8, 1e-9);
    queue.advance(0.1);
    EXPECT_NEAR(panel.drawnContentOpacity(), 0.4, 1e-9);
    // The time is now 0.3, past the 0.2 duration. The model alpha was 0 beforehand, so the content
    // does not flash back when the animation goes.
    queue.advance(0.2);
    EXPECT_TRUE(completed);
    EXPECT_DOUBLE_EQ(panel.drawnContentOpacity(), 0);
}

TEST_F(QtPanelTest, FrameTimerRepaintsWhileAnimating) {
    QtPanel panel(queue);
    panel.setFrame({0, 0, 20, 20});
    panel.setContentView(solidView());
    panel.contentLayer()->add("fade", LayerAnimation{keypath::kOpacity, 0, 1, 1.0, TimingFunction::linear});
    // A quarter of the fade gives 0.25 * 255, about 64. The virtual clock then stands still during
    // the wait, so the alpha settles at that value.
    queue.advance(0.25);
    // Only the frame timer moves the drawn content to the new time.
    EXPECT_TRUE(test::waitUntil([&] { return std::abs(qAlpha(grab(panel).pixel(10, 10)) - 64) <= 3; }));
}

TEST_F(QtPanelTest, ReplacingTheContentEndsTheOldLayerAndReturnsTheWidget) {
    QtPanel panel(queue);
    panel.setFrame({0, 0, 20, 20});
    auto first = solidView(Qt::red);
    panel.setContentView(first);
    bool oldCompletionRan = false;
    panel.contentLayer()->add("fade", LayerAnimation{keypath::kOpacity, 0, 1, 1.0, TimingFunction::linear},
                              [&] { oldCompletionRan = true; });

    auto second = solidView(Qt::blue);
    panel.setContentView(second);
    // The completion of an animation that was cut short may come through the queue, so pending
    // work runs before the flag is read.
    queue.runPending();
    EXPECT_TRUE(oldCompletionRan);
    EXPECT_FALSE(panel.isRepainting());
    EXPECT_FALSE(panel.contentLayer()->isAnimating());
    EXPECT_EQ(first->widget()->parentWidget(), nullptr) << "the old view has its widget back";
    EXPECT_FALSE(first->widget()->isVisible());
    EXPECT_EQ(grab(panel).pixel(10, 10), qRgba(0, 0, 255, 255));

    panel.setContentView(nullptr);
    EXPECT_EQ(panel.contentLayer(), nullptr);
    EXPECT_EQ(qAlpha(grab(panel).pixel(10, 10)), 0);
}

TEST_F(QtPanelTest, AViewOutlivesItsPanelWithItsWidget) {
    // The test keeps its own reference to the view. A Qt parent deletes its child widgets, so the
    // panel has to release this one before its window goes.
    auto view = solidView();
    {
        QtPanel panel(queue);
        panel.setContentView(view);
        // Left running when the panel is destroyed; advancing the queue by 2 afterwards goes past
        // the fade's end at 1 second.
        panel.contentLayer()->add("fade", LayerAnimation{keypath::kOpacity, 0, 1, 1.0, TimingFunction::linear});
    }
    ASSERT_NE(view->widget(), nullptr);
    EXPECT_EQ(view->widget()->parentWidget(), nullptr);
    // The destroyed panel's layer left nothing behind on the queue.
    queue.advance(2);

    QtPanel other(queue);
    other.setFrame({0, 0, 10, 10});
    other.setContentView(view);
    EXPECT_EQ(grab(other).pixel(5, 5), qRgba(255, 0, 0, 255));
}

TEST_F(QtPanelTest, OpaqueFallbackPaintsUnderTransparentContent) {
    QtPanel panel(queue);
    panel.setFrame({0, 0, 20, 20});
    panel.setContentView(solidView(Qt::transparent));
    EXPECT_EQ(qAlpha(grab(panel).pixel(10, 10)), 0);

    // Set while one panel lives and before the next is made, to cover both ways a panel learns of
    // it.
    setPanelsOpaqueFallback(true);
    QtPanel later(queue);
    EXPECT_TRUE(panel.opaqueFallback()) << "live panels follow";
    EXPECT_TRUE(later.opaqueFallback()) << "new panels start with it";
    EXPECT_EQ(qAlpha(grab(panel).pixel(10, 10)), 255);

    // The setting is shared by all panels and outlasts this test, so it must be off again for the
    // tests that expect clear pixels.
    setPanelsOpaqueFallback(false);
    EXPECT_FALSE(panel.opaqueFallback());
    EXPECT_EQ(qAlpha(grab(panel).pixel(10, 10)), 0);
}

// A view with an outline form: a frame of 3 pixels.
class FramedView final : public QtView {
public:
    FramedView() : QtView(new SolidWidget(Qt::blue)) {}
    // Cuts the inner rectangle out of the whole: at 40x30 a hole of 34x24 starts at (3, 3). With a
    // side of 6 or less the inner rectangle is empty and the whole area remains.
    QRegion outlineShape(QSize size) const override {
        return QRegion(QRect(QPoint(), size)) - QRegion(QRect(QPoint(3, 3), size - QSize(6, 6)));
    }
    // Only records the panel's last request, so a test can see whether the content was told.
    void setOutlined(bool on) override { outlined = on; }
    bool outlined = false;
};

TEST_F(QtPanelTest, WithoutACompositorAPanelTakesTheShapeOfItsContentsOutline) {
    QtPanel panel(queue);
    panel.setFrame({0, 0, 40, 30});
    auto framed = std::make_shared<FramedView>();
    panel.setContentView(framed);
    EXPECT_FALSE(panel.isOutlined()) << "translucency shows what is beneath by itself";
    EXPECT_TRUE(panel.window()->mask().isEmpty());

    // The mask limits the window to the frame's 3 pixels, so what lies beneath the panel shows
    // through the middle even without translucency.
    setPanelsOpaqueFallback(true);
    EXPECT_TRUE(panel.isOutlined());
    EXPECT_TRUE(framed->outlined);
    EXPECT_EQ(panel.window()->mask(), framed->outlineShape(QSize(40, 30)));
    panel.setFrame({0, 0, 60, 50});
    EXPECT_EQ(panel.window()->mask(), framed->outlineShape(QSize(60, 50))) << "the shape follows the size";

    // A content without an outline form makes the panel an opaque card.
    panel.setContentView(solidView());
    EXPECT_FALSE(framed->outlined) << "the old content is whole again";
    EXPECT_FALSE(panel.isOutlined());
    EXPECT_TRUE(panel.window()->mask().isEmpty());
    // The fallback is still on, so the outline has to be applied when content is set, not only
    // when the setting changes.
    panel.setContentView(framed);
    EXPECT_TRUE(framed->outlined);

    setPanelsOpaqueFallback(false);
    EXPECT_FALSE(panel.isOutlined());
    EXPECT_FALSE(framed->outlined);
    EXPECT_TRUE(panel.window()->mask().isEmpty());
}

// A widget with a tool tip that notes the tool-tip events it gets.
class TippedWidget final : public QWidget {
public:
    int tips = 0;

protected:
    // Counts the event and still passes it on, so the widget handles it as usual.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::ToolTip) ++tips;
        return QWidget::event(e);
    }
};

// Tool tips come at once for widgets of this style.
class NoTipDelay final : public QProxyStyle {
public:
    // Changes just the wake-up delay; other hints come from the base style.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == SH_ToolTip_WakeUpDelay) return 0;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

// Qt by default sends tool tips only to widgets in active windows, so a panel that takes no focus
// has to ask for them itself.
TEST_F(QtPanelTest, ToolTipsShowThoughThePanelIsNeverActive) {
    QtPanel panel(queue);
    panel.setFrame({0, 0, 200, 100});
    auto* tipped = new TippedWidget;
    NoTipDelay style;
    tipped->setStyle(&style);
    // Without tracking, a widget gets move events only while a mouse button is held.
    tipped->setMouseTracking(true);
    panel.setContentView(std::make_shared<QtView>(tipped));
    panel.orderFrontRegardless();
    ASSERT_FALSE(panel.window()->isActiveWindow()) << "a panel takes no focus";

    // From the window system, as a real pointer comes.
    QTest::mouseMove(panel.window()->windowHandle(), QPoint(50, 50));
    EXPECT_TRUE(test::waitUntil([&] { return tipped->tips > 0; }, 2000)) << "the pointer rests on it, no tip asked for";
    // setStyle does not take ownership, and the style, declared after the panel, is destroyed
    // first; the widget must let go of it before that.
    tipped->setStyle(nullptr);
}

} // namespace
} // namespace halvorin::qt
