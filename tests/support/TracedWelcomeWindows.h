// Welcome windows that note each showing ("welcome shown") in the shell
// trace, so that a test reads it in order with the rest of what the shell did.
#pragma once

#include "settings/SettingsWindows.h"

#include <memory>
#include <string>
#include <vector>

namespace halvorin::test {

// What the shell did, oldest first, as a test records it ("welcome shown",
// the monitors its components take and give back). Tests read and clear it.
inline std::vector<std::string>& shellTrace() {
    static std::vector<std::string> trace;
    return trace;
}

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
            shellTrace().emplace_back("welcome shown");
            m_inner->bringForward();
        }
        bool isShown() const override { return m_inner->isShown(); }
        void close() override { m_inner->close(); }

    private:
        std::unique_ptr<SettingsWindow> m_inner;
    };
};

} // namespace halvorin::test
