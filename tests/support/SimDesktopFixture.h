// A gtest fixture that installs a fresh simulated desktop for every test, with staging shorthands.
#pragma once

#include "platform/Platform.h"
#include "platform/sim/SimDesktop.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>

namespace halvorin::test {

class SimDesktopFixture : public ::testing::Test {
protected:
    void SetUp() override { platform::install(&desktop); }
    void TearDown() override { platform::install(nullptr); }

    // A 1440×900 primary display with a 25-point menu bar: the visible frame
    // is (0, 0, 1440, 875) in AppKit coordinates, (0, 25, 1440, 875) in
    // Accessibility coordinates.
    platform::Screen addStandardScreen() { return desktop.screens().addWithMenuBar(Rect(0, 0, 1440, 900), 25); }
    // Every display where it is, with `scale` screen pixels to a point, as a
    // desktop scaled for a dense screen has them.
    void scaleScreens(double scale) {
        auto list = desktop.screens().screens();
        desktop.screens().removeAll();
        for (auto s : list) {
            s.scale = scale;
            desktop.screens().add(s);
        }
    }

    // A regular application called `name`, identified as "org.example.<name>".
    sim::Application& addApp(std::int32_t pid, const std::string& name = "App") {
        std::string id = "org.example.";
        for (char c : name) id += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return desktop.addApplication(pid, id, name);
    }

    // Moves the virtual clock, running whatever falls due.
    void advance(double seconds) { desktop.mainQueue().advance(seconds); }

    sim::Desktop desktop;
};

} // namespace halvorin::test
