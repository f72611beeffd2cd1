// A simulated desktop with the engine's shared state fresh for each test:
// registered defaults, no shared instances, an empty window-list cache.
#pragma once

#include "engine/Prefs.h"
#include "engine/SharedInstance.h"
#include "engine/WindowList.h"
#include "support/SimDesktopFixture.h"

namespace halvorin::test {

class EngineFixture : public SimDesktopFixture {
protected:
    void SetUp() override {
        SimDesktopFixture::SetUp();
        resetSharedInstances();
        WindowList::reset();
        Prefs::registerDefaults();
    }
    void TearDown() override {
        // Shared instances may hold timers on this desktop's queue.
        resetSharedInstances();
        WindowList::reset();
        SimDesktopFixture::TearDown();
    }

    void set(std::string_view key, platform::DefaultsValue value) { desktop.defaults().set(key, std::move(value)); }
};

} // namespace halvorin::test
