// The desktop the command tests share: one 1440×900 display (visible frame
// (0, 25, 1440, 875) in Accessibility coordinates), a focused window of
// "Editor" at (100, 100, 500, 400), a small window of "Notes" for the picker
// to offer, moves not animated, and the application delegate.
#pragma once

#include "app/AppDelegate.h"
#include "support/EngineFixture.h"

#include <memory>

namespace halvorin::test {

class CommandFixture : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        addStandardScreen();
        addApp(10, "Editor");
        window = &desktop.addWindow(10, Rect(100, 100, 500, 400));
        addApp(20, "Notes");
        desktop.addWindow(20, Rect(1200, 700, 200, 150));
        desktop.raise(*window);
        desktop.workspace().setFrontmost(10);
        set("animate", false);
        delegate = std::make_shared<AppDelegate>();
    }
    void TearDown() override {
        delegate.reset();
        EngineFixture::TearDown();
    }
    int prompts() { return desktop.accessibility().promptCount(); }

    // Made once the desktop is installed: its components reach the platform.
    std::shared_ptr<AppDelegate> delegate;
    sim::Window* window = nullptr;
};

} // namespace halvorin::test
