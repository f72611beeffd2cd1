// Welcome windows that note each showing ("welcome shown") in the stand-in
// trace, so that a test reads it in order with the rest of what the shell did.
#pragma once

#include "engine/StandInTrace.h"
#include "settings/SettingsWindows.h"

#include <memory>

namespace halvorin::test {

class TracedWelcomeWindows final : public SettingsWindows {
public:
    std::unique_ptr<SettingsWindow> makeWelcomeWindow(WelcomeTour& tour) override {
        return std::make_unique<Traced>(SettingsWindows::makeWelcomeWindow(tour));
    }

private:
    class Traced final : public SettingsWindow {
    public:
        explicit Traced(std::unique_ptr<SettingsWindow> inner) : m_inner(std::move(inner)) {}
        void bringForward() override {
            recordStandIn("welcome shown");
            m_inner->bringForward();
        }
        bool isShown() const override { return m_inner->isShown(); }
        void close() override { m_inner->close(); }

    private:
        std::unique_ptr<SettingsWindow> m_inner;
    };
};

} // namespace halvorin::test
