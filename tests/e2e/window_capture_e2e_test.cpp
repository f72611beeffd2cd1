// Window pictures on a real X server: a covered window's picture shows its
// own colour, the backdrop leaves out the windows it is asked to, with and
// without a compositing manager.
#include "e2e/support/DesktopFixture.h"
#include "e2e/support/Screenshot.h"

#include <unistd.h>

namespace halvorin::e2e {
namespace {

struct CaptureSetup {
    WindowManagerKind wm;
    bool compositing;
};

std::string captureSetupName(const ::testing::TestParamInfo<CaptureSetup>& info) {
    return nameOf(info.param.wm) + (info.param.compositing ? "Composited" : "");
}

constexpr std::uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF;

// Keeps a picture in renders/ for a person to look at.
void save(const platform::CapturedImage& image, const std::string& name) {
    std::filesystem::create_directories(HALVORIN_RENDER_DIR);
    QImage(reinterpret_cast<const uchar*>(image.pixels.data()), image.width, image.height, image.width * 4,
           QImage::Format_ARGB32_Premultiplied)
        .save(QString::fromStdString(std::string(HALVORIN_RENDER_DIR) + "/" + name));
}

class WindowCaptureOnX : public DesktopFixture, public ::testing::TestWithParam<CaptureSetup> {
protected:
    void SetUp() override {
        DesktopSetup setup;
        setup.wm = GetParam().wm;
        setup.compositing = GetParam().compositing;
        start(setup);
    }
    void TearDown() override { stop(HasFailure()); }

    // An xterm of one colour: text, cursor and background alike.
    xcb_window_t solid(const std::string& colour, const std::string& geometry) {
        return desktop->launch(
            {"xterm", "-bg", colour, "-fg", colour, "-cr", colour, "-b", "0", "-geometry", geometry});
    }

    platform::CapturedImageRef captureWindow(xcb_window_t window, int maxPixelWidth = 0) {
        bool done = false;
        platform::CapturedImageRef out;
        platform::windowCapture().captureWindow(window, maxPixelWidth, [&](platform::CapturedImageRef image) {
            out = std::move(image);
            done = true;
        });
        EXPECT_TRUE(test::waitUntil([&] { return done; }, 15000));
        return out;
    }

    void prepare() {
        bool done = false;
        platform::windowCapture().prepare([&] { done = true; });
        ASSERT_TRUE(test::waitUntil([&] { return done; }, 15000));
    }

    std::optional<std::vector<platform::ShareableWindow>> shareable() {
        bool done = false;
        std::optional<std::vector<platform::ShareableWindow>> out;
        platform::windowCapture().shareableWindows([&](auto list) {
            out = std::move(list);
            done = true;
        });
        EXPECT_TRUE(test::waitUntil([&] { return done; }, 15000));
        return out;
    }
};

// The share of `image`'s pixels inside `rect` (image pixels) that are `argb`.
double share(const platform::CapturedImage& image, int x0, int y0, int x1, int y1, std::uint32_t argb) {
    int hits = 0, all = 0;
    for (int y = std::max(0, y0); y < std::min(image.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(image.width, x1); ++x, ++all) hits += image.pixel(x, y) == argb;
    return all ? static_cast<double>(hits) / all : 0;
}

TEST_P(WindowCaptureOnX, ACoveredWindowShowsItsOwnColourAndTheBackdropLeavesOutTheMovingWindow) {
    ASSERT_TRUE(platform::windowCapture().available());
    xcb_window_t red = solid("red", "60x20+100+100");
    prepare();
    xcb_window_t blue = solid("blue", "40x12+250+180");
    auto redFrame = probe().visibleFrame(red);
    auto blueFrame = probe().visibleFrame(blue);
    ASSERT_TRUE(redFrame && blueFrame);
    ASSERT_TRUE(redFrame->intersects(*blueFrame)) << *redFrame << " " << *blueFrame;
    desktop->platform().sync();

    // Both are shareable, front to back, at the frames the user sees.
    auto list = shareable();
    ASSERT_TRUE(list);
    auto find = [&](xcb_window_t w) {
        return std::find_if(list->begin(), list->end(), [&](auto& s) { return s.number == w; });
    };
    ASSERT_NE(find(red), list->end());
    ASSERT_NE(find(blue), list->end());
    EXPECT_LT(find(blue), find(red));
    EXPECT_EQ(find(red)->frame, *redFrame);
    EXPECT_EQ(find(red)->pid, desktop->pidOf(red));

    // The red window, decorations and all, at the size the user sees it;
    // the part the blue window covers is red too.
    platform::CapturedImageRef picture;
    // A client draws after it is mapped: wait for its colour.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            picture = captureWindow(red);
            return picture && share(*picture, picture->width / 2, picture->height / 2, picture->width - 8,
                                    picture->height - 8, kRed) > 0.99;
        },
        15000));
    EXPECT_EQ(picture->width, static_cast<int>(redFrame->width()));
    EXPECT_EQ(picture->height, static_cast<int>(redFrame->height()));
    // Where the blue window lies over it, in the picture's own pixels.
    const Rect covered = redFrame->intersection(*blueFrame).offsetBy(-redFrame->minX(), -redFrame->minY());
    // (Inset past the decorations' edges.)
    EXPECT_GT(share(*picture, static_cast<int>(covered.minX()) + 8, static_cast<int>(covered.minY()) + 8,
                    static_cast<int>(covered.maxX()) - 8, static_cast<int>(covered.maxY()) - 8, kRed),
              0.99);
    save(*picture, "capture-covered-window-" + captureSetupName({GetParam(), 0}) + ".png");

    // Scaled down to a width, keeping its shape.
    auto small = captureWindow(red, 100);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->width, 100);
    EXPECT_NEAR(small->height, redFrame->height() * 100 / redFrame->width(), 1);

    // The backdrop over both without the blue window shows red where blue is.
    const Rect area = redFrame->unionWith(*blueFrame);
    bool done = false;
    platform::CapturedImageRef backdrop;
    platform::windowCapture().captureArea(area, {blue}, [&](platform::CapturedImageRef image) {
        backdrop = std::move(image);
        done = true;
    });
    ASSERT_TRUE(test::waitUntil([&] { return done; }, 15000));
    ASSERT_TRUE(backdrop);
    EXPECT_EQ(backdrop->width, static_cast<int>(area.width()));
    EXPECT_EQ(backdrop->height, static_cast<int>(area.height()));
    const Rect underBlue = covered.offsetBy(redFrame->minX() - area.minX(), redFrame->minY() - area.minY());
    EXPECT_GT(share(*backdrop, static_cast<int>(underBlue.minX()) + 8, static_cast<int>(underBlue.minY()) + 8,
                    static_cast<int>(underBlue.maxX()) - 8, static_cast<int>(underBlue.maxY()) - 8, kRed),
              0.99);
    save(*backdrop, "capture-backdrop-" + captureSetupName({GetParam(), 0}) + ".png");
    // Past the red window's edge, where only blue was, lies the desktop.
    const Rect blueOnly = blueFrame->offsetBy(-area.minX(), -area.minY());
    EXPECT_LT(share(*backdrop, static_cast<int>(blueOnly.maxX()) - 10, static_cast<int>(blueOnly.maxY()) - 10,
                    static_cast<int>(blueOnly.maxX()) - 2, static_cast<int>(blueOnly.maxY()) - 2, kBlue),
              0.01);
}

INSTANTIATE_TEST_SUITE_P(Desktops, WindowCaptureOnX,
                         ::testing::Values(CaptureSetup{WindowManagerKind::openbox, false},
                                           CaptureSetup{WindowManagerKind::openbox, true},
                                           CaptureSetup{WindowManagerKind::xfwm4, false}),
                         captureSetupName);

} // namespace
} // namespace halvorin::e2e
