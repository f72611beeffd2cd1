// The move-snapshot overlay as painted at the start, the middle and the end
// of the springs, and at the deepest point of a swap; rendered off screen on
// the simulated desktop's clock, the renders kept as PNGs in the build folder.
#include "views/SnapshotOverlayView.h"

#include "engine/SnapshotAnimator.h"
#include "support/EngineFixture.h"
#include "support/QtTestApp.h"

#include <QApplication>
#include <QDir>
#include <QPainter>

#include <cmath>
#include <cstdlib>
#include <functional>

namespace halvorin::views {
namespace {

constexpr std::uint32_t kBackdrop = 0xFF406080;
constexpr std::uint32_t kRed = 0xFFE02020;
constexpr std::uint32_t kBlue = 0xFF2040E0;

void keep(const QImage& image, const QString& name) {
    QDir().mkpath(HALVORIN_RENDER_DIR);
    image.save(QString(HALVORIN_RENDER_DIR) + "/" + name);
}

QRgb rgb(std::uint32_t argb) { return argb & 0xFFFFFFu; }
QRgb at(const QImage& image, Point p) {
    return image.pixel(static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y))) & 0xFFFFFFu;
}
Point centre(const Rect& r) { return {r.midX(), r.midY()}; }

class SnapshotOverlayViewTest : public test::EngineFixture {
protected:
    void SetUp() override {
        test::qtApp<QApplication>();
        EngineFixture::SetUp();
    }
    // Two windows trading places: red from the top left to the bottom right,
    // blue the other way, the red one first in the batch (on top).
    std::shared_ptr<SnapshotScene> scene(bool swap) {
        auto s = std::make_shared<SnapshotScene>();
        s->size = {900, 560};
        s->backdrop = platform::CapturedImage::filled(900, 560, kBackdrop);
        s->pictures = {{platform::CapturedImage::filled(320, 220, kRed), Rect(30, 30, 320, 220),
                        Rect(540, 300, 320, 220), swap ? 1.025 : 1, false},
                       {platform::CapturedImage::filled(320, 220, kBlue), Rect(540, 300, 320, 220),
                        Rect(30, 30, 320, 220), swap ? 0.93 : 1, swap}};
        s->start = desktop.mainQueue().now() + 1;
        s->duration = SnapshotAnimator::settlingDuration();
        return s;
    }
    // The widget of a real overlay view drawn at `when` on the virtual clock.
    QImage render(const std::shared_ptr<SnapshotScene>& s, double when) {
        advance(when - desktop.mainQueue().now());
        auto view = QtSnapshotViews().makeOverlayView(s);
        QWidget* widget = dynamic_cast<qt::QtView&>(*view).widget();
        widget->resize(static_cast<int>(s->size.width), static_cast<int>(s->size.height));
        QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        widget->render(&image);
        return image;
    }
};

TEST_F(SnapshotOverlayViewTest, PicturesAreDrawnAtTheirSpringFramesOverTheBackdrop) {
    auto s = scene(false);
    const double d = s->duration;
    struct Case {
        const char* name;
        double at; // after the release
        const char* file;
    };
    const Case cases[] = {
        {"start", 0, "snapshot_overlay_start.png"},
        {"middle", d / 8, "snapshot_overlay_middle.png"},
        {"end", d, "snapshot_overlay_end.png"},
    };
    for (const auto& c : cases) {
        const double when = s->start + c.at;
        const QImage image = render(s, when);
        keep(image, c.file);
        const Rect red = s->frameAt(0, when);
        const Rect blue = s->frameAt(1, when);
        EXPECT_EQ(at(image, {red.minX() + 4, red.minY() + 4}), rgb(kRed)) << c.name;
        EXPECT_EQ(at(image, {blue.maxX() - 4, blue.maxY() - 4}), rgb(kBlue)) << c.name;
        if (red.intersects(blue)) {
            EXPECT_EQ(at(image, centre(red.intersection(blue))), rgb(kRed)) << c.name << ": the first lies on top";
        }
        EXPECT_EQ(at(image, {890, 10}), rgb(kBackdrop)) << c.name << ": the backdrop, far from any shadow";
        if (c.at > 0) {
            EXPECT_NE(at(image, {40, 40}), rgb(kRed)) << c.name << ": red has left its old corner";
            EXPECT_GT(red.minX(), 30) << c.name;
        }
    }
    const QImage end = render(s, s->start + d + 1e-6);
    EXPECT_EQ(at(end, {850, 510}), rgb(kRed)) << "settled on its new frame";
    EXPECT_EQ(at(end, {40, 40}), rgb(kBlue));
}

TEST_F(SnapshotOverlayViewTest, ASwapShrinksAndDimsTheSecondPictureUnderTheFirst) {
    auto s = scene(true);
    const double peak = s->start + SnapshotScene::kDipPeak * SnapshotScene::kDipShare * s->duration;
    const QImage image = render(s, peak);
    keep(image, "snapshot_overlay_swap.png");
    const Rect blue = s->frameAt(1, peak);
    // At 0.93 the edges pull in by 3.5 % of the size: just inside the frame
    // lies the shadow over the backdrop, not the picture.
    const QColor inside = image.pixelColor(static_cast<int>(blue.maxX() - 6), static_cast<int>(blue.midY()));
    EXPECT_LT(inside.blue(), 150) << "the shrunken picture no longer reaches its frame's edge";
    // Dimmed to 0.82: the backdrop shows through the blue.
    const QColor middle = image.pixelColor(static_cast<int>(blue.minX() + 40), static_cast<int>(blue.minY() + 40));
    EXPECT_NE(middle.rgb() & 0xFFFFFFu, rgb(kBlue));
    EXPECT_GT(middle.blue(), 150);
    EXPECT_GT(middle.green(), 0x40) << "some of the backdrop's green";
    const Rect red = s->frameAt(0, peak);
    EXPECT_EQ(at(image, {red.minX() + 2, red.minY() + 2}), rgb(kRed)) << "the first swells past its frame, undimmed";
}

// The largest difference of one channel between two images of one size.
int largestDifference(const QImage& a, const QImage& b, const QRect& skip = QRect()) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            if (skip.contains(x, y)) continue;
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (int shift : {0, 8, 16, 24})
                largest = std::max(largest, std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)));
        }
    return largest;
}

TEST_F(SnapshotOverlayViewTest, TheShadowFromItsPreparedSlicesIsTheShadowDrawnLayerByLayer) {
    struct Case {
        const char* name;
        QRectF frame;
        double opacity;
        double pixelRatio;
        bool underToo;
        // The levels a channel may differ by: a few more where the smoothed
        // edges fall between pixels; a seam between slices differs by tens.
        int within = 3;
    };
    const Case cases[] = {
        {"a window", QRectF(40, 30, 300, 200), 1, 1, true},
        {"dimmed", QRectF(40, 30, 300, 200), 0.82, 1, true},
        {"at half points", QRectF(40.5, 30.5, 299.5, 200.5), 1, 1, true, 6},
        {"twice as dense", QRectF(40, 30, 300, 200), 1, 2, true},
        {"a pixel and a half a point", QRectF(40, 30, 300, 200), 1, 1.5, true},
        {"under an opaque picture", QRectF(40, 30, 300, 200), 1, 1, false},
        {"just wide enough for the slices", QRectF(40, 30, 17, 27), 1, 1, true},
        {"too small for them", QRectF(40, 30, 12, 12), 1, 1, true},
    };
    for (const auto& c : cases) {
        auto draw = [&](const std::function<void(QPainter&)>& paint) {
            QImage image(QSize(400, 300) * c.pixelRatio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(c.pixelRatio);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            paint(painter);
            return image;
        };
        const QImage layered = draw([&](QPainter& p) { paintShadowLayers(p, c.frame, c.opacity); });
        const ShadowSlices slices(c.pixelRatio);
        const QImage sliced = draw([&](QPainter& p) { slices.paint(p, c.frame, c.opacity, c.underToo); });
        // Under an opaque picture its frame is never seen.
        const QRect hidden =
            c.underToo ? QRect()
                       : QRectF(c.frame.topLeft() * c.pixelRatio, c.frame.size() * c.pixelRatio).toAlignedRect();
        EXPECT_LE(largestDifference(layered, sliced, hidden), c.within) << c.name;
        EXPECT_GT(qAlpha(sliced.pixel(QPointF(c.frame.center().x(), c.frame.bottom() + 6).toPoint() * c.pixelRatio)), 0)
            << c.name << ": a shadow below the picture";
    }
}

TEST_F(SnapshotOverlayViewTest, PaintingOnlyWhereThePicturesWereAndAreGivesTheWholeScene) {
    struct Case {
        const char* name;
        bool swap;       // both pictures, dipping; else the red one alone
        double from, to; // after the release, in shares of D
    };
    const Case cases[] = {
        {"held, then released", false, -0.5, 0.02},
        {"one frame early in the flight", false, 0.1, 0.1 + 1.0 / 60 / 0.48},
        {"a long step", false, 0.05, 0.2},
        {"into rest", false, 0.97, 1.01},
        {"a swap's dip", true, 0.3, 0.34},
    };
    for (const auto& c : cases) {
        auto s = scene(c.swap);
        if (!c.swap) s->pictures.pop_back();
        const double t1 = s->start + c.from * s->duration, t2 = s->start + c.to * s->duration;
        auto view = QtSnapshotViews().makeOverlayView(s);
        auto* widget = dynamic_cast<SnapshotOverlayWidget*>(dynamic_cast<qt::QtView&>(*view).widget());
        ASSERT_NE(widget, nullptr);
        widget->resize(static_cast<int>(s->size.width), static_cast<int>(s->size.height));
        QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        EXPECT_EQ(widget->showMoment(t1), widget->rect()) << c.name << ": all of it, the first time";
        widget->render(&image);
        const QRect area = widget->showMoment(t2);
        if (!c.swap) {
            EXPECT_NE(area, widget->rect()) << c.name << ": only a part again";
        }
        widget->render(&image, area.topLeft(), QRegion(area));

        QImage whole(widget->size(), QImage::Format_ARGB32_Premultiplied);
        whole.fill(Qt::transparent);
        widget->render(&whole);
        EXPECT_EQ(largestDifference(image, whole), 0) << c.name;
    }
}

} // namespace
} // namespace halvorin::views
