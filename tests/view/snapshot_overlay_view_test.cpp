// The move-snapshot overlay as painted at the start, the middle and the end
// of the springs, and at the deepest point of a swap; rendered off screen on
// the simulated desktop's clock, the renders kept as PNGs in the build folder.
#include "views/SnapshotOverlayView.h"

#include "engine/SnapshotAnimator.h"
#include "support/EngineFixture.h"
#include "support/QtTestApp.h"

#include <QApplication>
#include <QDir>

#include <cmath>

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

} // namespace
} // namespace halvorin::views
