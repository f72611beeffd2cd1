// Simulated alerts: every alert shown is recorded, and tests answer the one
// on screen, or script answers that are given as alerts appear.
#pragma once

#include "platform/Alerts.h"

#include <deque>
#include <vector>

namespace halvorin::sim {

class SimAlerts final : public platform::Alerts {
public:
    // Answers the alert on screen by button index (and field text); false
    // when none is up.
    bool answer(std::size_t button, std::string text = {});
    // Answers by the button's title; false when no alert is up or it has no
    // such button.
    bool press(const std::string& buttonTitle, std::string text = {});
    // Answers to give the next alerts, in order, on the main queue as each
    // one appears (a user who reads and clicks).
    void script(std::vector<platform::AlertAnswer> answers);

    // Every alert presented so far, in order.
    const std::vector<platform::Alert>& shown() const { return m_shown; }
    // How many alerts were on screen at once at most (one, when the queue works).
    int mostOnScreen() const { return m_mostOnScreen; }

protected:
    void present(const platform::Alert& alert) override;

private:
    std::vector<platform::Alert> m_shown;
    std::deque<platform::AlertAnswer> m_script;
    int m_onScreen = 0;
    int m_mostOnScreen = 0;
};

} // namespace halvorin::sim
