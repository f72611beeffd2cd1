// The real program's tray icon on panels of every shade, read back from the
// screen: on tint2's system tray (black, white, mid-grey) and in
// xfce4-panel's status tray, which draws StatusNotifier items itself, the
// glyph stands out from the panel by at least 3:1.
#include "e2e/support/DesktopFixture.h"
#include "e2e/support/Screenshot.h"
#include "e2e/support/Tray.h"

#include <QColor>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>

namespace halvorin::e2e {
namespace {

namespace fs = std::filesystem;

// The relative luminance of an sRGB colour, and the contrast of two
// (1:1 to 21:1), as readers of screens measure them.
double luminance(QRgb rgb) {
    auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

double contrast(QRgb a, QRgb b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour most of `image` shows.
QRgb mostCommon(const QImage& image) {
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y) | 0xff000000u];
    return std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
}

// How many pixels of `image` stand out from `background` by 3:1 or more.
int standingOut(const QImage& image, QRgb background) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) count += contrast(image.pixel(x, y), background) >= 3.0 ? 1 : 0;
    return count;
}

// The smallest rectangle holding every pixel where two images of one area
// differ, offset by `origin`; empty when they are the same.
Rect changedArea(const QImage& before, const QImage& after, Point origin) {
    int minX = after.width(), minY = after.height(), maxX = -1, maxY = -1;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            if (before.pixel(x, y) != after.pixel(x, y)) {
                minX = std::min(minX, x), minY = std::min(minY, y);
                maxX = std::max(maxX, x), maxY = std::max(maxY, y);
            }
    if (maxX < 0) return {};
    return Rect(origin.x + minX, origin.y + minY, maxX - minX + 1, maxY - minY + 1);
}

// Enough of the glyph for the eye to make out its shape: its outline is a
// few pixels wide at tray sizes.
constexpr int kGlyphPixels = 20;

struct PanelCase {
    const char* name;
    DesktopSetup::Panel panel;
    std::string background; // tint2
    std::string theme;      // xfce4-panel
    // The panel's strip of the 1600x1000 screen.
    Rect strip;
    // The symbolic icon installed where the desktop's icon theme finds it,
    // as the package installs it.
    bool iconInstalled = false;
    // The program's QT_SCALE_FACTOR, when it draws at another scale than
    // the panel's pixels.
    const char* scaleFactor = nullptr;
};

void PrintTo(const PanelCase& c, std::ostream* os) { *os << c.name; }

class TrayGlyphOnX : public DesktopFixture, public ::testing::TestWithParam<PanelCase> {
protected:
    void SetUp() override {
        const PanelCase& c = GetParam();
        DesktopSetup setup;
        setup.panel = c.panel;
        setup.panelTray = true;
        setup.panelBackground = c.background;
        setup.panelTheme = c.theme;
        start(setup);
    }
    void TearDown() override { stop(HasFailure()); }

    std::uint32_t halvorinPid() const { return static_cast<std::uint32_t>(program->pid()); }

    // Installs the symbolic icon as the package does, in the desktop's
    // system data folder.
    void installSymbolicIcon() {
        const fs::path apps = desktop->xdg().dataDirs() / "icons" / "hicolor" / "symbolic" / "apps";
        fs::create_directories(apps);
        fs::copy_file(fs::path(HALVORIN_SOURCE_DIR) / "data" / "icons" / "org.halvorin.Halvorin-symbolic.svg",
                      apps / "org.halvorin.Halvorin-symbolic.svg", fs::copy_options::overwrite_existing);
    }

    // Where the icon shows: its own docked window in an embedding tray; in
    // a tray that draws items itself, what changed on the strip once the
    // program ran (`before`).
    std::optional<Rect> iconArea(const QImage& before) {
        const PanelCase& c = GetParam();
        std::optional<Rect> area;
        if (c.panel == DesktopSetup::Panel::tint2Bottom) {
            probe().waitFor([&] { return (area = dockedIcon(probe(), probe().root(), halvorinPid())).has_value(); },
                            kXTimeout);
            if (area) settleScreen(probe(), *area);
            return area;
        }
        test::waitUntil(
            [&] {
                const Rect changed = changedArea(before, grabScreen(probe(), c.strip), c.strip.origin);
                if (changed.width() > 4 && changed.height() > 4) area = changed;
                return area.has_value();
            },
            static_cast<int>(std::chrono::milliseconds(kXTimeout).count()));
        if (!area) return area;
        settleScreen(probe(), c.strip);
        return changedArea(before, grabScreen(probe(), c.strip), c.strip.origin);
    }
};

TEST_P(TrayGlyphOnX, TheGlyphStandsOutFromThePanel) {
    const PanelCase& c = GetParam();
    if (c.iconInstalled) installSymbolicIcon();
    settleScreen(probe(), c.strip);
    const QImage before = grabScreen(probe(), c.strip);
    const QRgb panel = mostCommon(before);
    // The program inherits this process's environment; Qt here read it long ago.
    if (c.scaleFactor) ::setenv("QT_SCALE_FACTOR", c.scaleFactor, 1);
    startProgram();
    if (c.scaleFactor) ::unsetenv("QT_SCALE_FACTOR");
    if (HasFatalFailure()) return;

    const std::optional<Rect> area = iconArea(before);
    ASSERT_TRUE(area) << "the icon never showed in the panel\n" << probe().describe();
    // The icon may follow the panel a moment after it shows.
    int seen = 0;
    test::waitUntil([&] { return (seen = standingOut(grabScreen(probe(), *area), panel)) >= kGlyphPixels; },
                    static_cast<int>(std::chrono::milliseconds(kXTimeout).count()));
    EXPECT_GE(seen, kGlyphPixels) << "pixels of the icon at " << *area << " standing out 3:1 from the panel colour #"
                                  << std::hex << (panel & 0xffffffu);
    EXPECT_TRUE(saveScreenshot(probe(), c.strip, HALVORIN_RENDER_DIR, std::string("tray-glyph-") + c.name + ".png"));
}

INSTANTIATE_TEST_SUITE_P(
    Panels, TrayGlyphOnX,
    ::testing::Values(
        PanelCase{"tint2Black", DesktopSetup::Panel::tint2Bottom, "#000000", "", Rect(0, 970, 1600, 30)},
        PanelCase{"tint2White", DesktopSetup::Panel::tint2Bottom, "#ffffff", "", Rect(0, 970, 1600, 30)},
        PanelCase{"tint2MidGrey", DesktopSetup::Panel::tint2Bottom, "#808080", "", Rect(0, 970, 1600, 30)},
        PanelCase{"tint2BlackScaled", DesktopSetup::Panel::tint2Bottom, "#000000", "", Rect(0, 970, 1600, 30), false,
                  "2"},
        PanelCase{"xfceDarkThemedIcon", DesktopSetup::Panel::xfceTop, "", "Adwaita:dark", Rect(0, 0, 1600, 27), true},
        PanelCase{"xfceDarkPixmap", DesktopSetup::Panel::xfceTop, "", "Adwaita:dark", Rect(0, 0, 1600, 27)},
        PanelCase{"xfceLightPixmap", DesktopSetup::Panel::xfceTop, "", "", Rect(0, 0, 1600, 27)}),
    [](const ::testing::TestParamInfo<PanelCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace halvorin::e2e
