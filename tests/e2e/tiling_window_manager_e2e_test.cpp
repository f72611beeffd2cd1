// The halvorin program under i3: its hot keys beside i3's own key bindings
// move a floating window, and a tiled window, which i3 keeps where it is
// whatever it is asked, leaves the user told so once, not every time.
#include "e2e/support/DesktopFixture.h"
#include "e2e/support/Keys.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace halvorin::e2e {
namespace {

using namespace keysym;

// i3's own bindings as its stock configuration has them (Alt with the
// arrows moves the focus and, with Shift, the window), without the first
// start's configuration wizard, which holds the whole keyboard until it is
// answered.
constexpr const char* kStockBindings = R"(# i3 config file (v4)
font pango:DejaVu Sans 9
floating_modifier Mod1
bindsym Mod1+Left focus left
bindsym Mod1+Right focus right
bindsym Mod1+Shift+Left move left
bindsym Mod1+Shift+Right move right
bindsym Mod1+f fullscreen toggle
bindsym Mod1+Shift+space floating toggle
)";

constexpr const char* kSettings = "{\"animate\": false, \"welcomed\": true, \"macTilingAsked\": true}\n";
constexpr const char* kToldTitle = "Halvorin cannot move this window";

class UnderI3 : public DesktopFixture, public ::testing::Test {
protected:
    void startI3(bool floating) {
        m_config = ::testing::TempDir() + "halvorin-i3-" + std::to_string(::getpid()) + ".conf";
        std::ofstream(m_config) << kStockBindings << (floating ? "for_window [class=\".*\"] floating enable\n" : "");
        DesktopSetup setup{WindowManagerKind::i3};
        setup.monitorSizes = {"1920x1200"};
        setup.windowManagerConfig = m_config;
        start(setup);
    }
    void TearDown() override {
        stop(HasFailure());
        std::remove(m_config.c_str());
    }
    // Waits until i3's frame around the client is at `expected`; the
    // failure says where it is instead. i3 publishes no frame extents: its
    // frame window is measured.
    ::testing::AssertionResult holderBecomes(xcb_window_t window, const Rect& expected) {
        std::optional<Rect> seen;
        if (probe().waitFor([&] { return (seen = probe().holderFrame(window)) == expected; }, kXTimeout))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "expected the frame " << expected << ", i3's frame is at " << (seen ? *seen : Rect());
    }
    // How often the program has told the user that a window stays put.
    std::size_t timesTold() {
        const std::string log = program->log();
        std::size_t count = 0;
        for (auto at = log.find(kToldTitle); at != std::string::npos; at = log.find(kToldTitle, at + 1)) ++count;
        return count;
    }

private:
    std::string m_config;
};

TEST_F(UnderI3, TheHotKeysMoveAFloatingWindowBesideI3sOwnBindings) {
    startI3(true);
    ASSERT_NO_FATAL_FAILURE(startProgram(kSettings));
    const xcb_window_t plain = focusedPlainWindow(Rect(300, 200, 400, 300));
    ASSERT_FALSE(HasFailure());
    chord(probe().connection(), {kControlL, kAltL, kLeft});
    EXPECT_TRUE(holderBecomes(plain, Rect(0, 0, 960, 1200)));
    chord(probe().connection(), {kControlL, kAltL, kRight});
    EXPECT_TRUE(holderBecomes(plain, Rect(960, 0, 960, 1200)));
    EXPECT_EQ(timesTold(), 0u) << program->log();
}

TEST_F(UnderI3, ATiledWindowStaysAndTheUserIsToldOnce) {
    startI3(false);
    ASSERT_NO_FATAL_FAILURE(startProgram(kSettings));
    const xcb_window_t plain = focusedPlainWindow(Rect(300, 200, 400, 300));
    ASSERT_FALSE(HasFailure());
    const auto tiled = probe().holderFrame(plain);
    ASSERT_TRUE(tiled);
    auto refused = [&](const char* command) {
        SCOPED_TRACE(command);
        EXPECT_TRUE(program->command({command}));
        probe().sync();
        EXPECT_EQ(probe().holderFrame(plain), tiled) << "i3 keeps a tiled window where it is";
    };
    for (const char* command : {"halvorin://leftHalf", "halvorin://topRight", "halvorin://center"}) refused(command);
    EXPECT_TRUE(probe().waitFor([&] { return timesTold() > 0; }, kXTimeout)) << program->log();
    // Told once a session, however many actions were refused, before and
    // after. A second notice would come a moment after its action, when the
    // program looks at the window again: nothing to wait on but that moment.
    for (const char* command : {"halvorin://rightHalf", "halvorin://maximize"}) refused(command);
    probe().waitFor([] { return false; }, std::chrono::milliseconds(1500));
    EXPECT_EQ(timesTold(), 1u) << program->log();
}

} // namespace
} // namespace halvorin::e2e
