// Simulated alerts.
#include "platform/sim/SimAlerts.h"

#include "platform/Platform.h"

#include <algorithm>

namespace halvorin::sim {

// Records each alert as it comes up and, when a script is waiting, takes its next answer at once
// but gives it through the main queue. press() turns a button title into an index, and both
// scripted and direct answers end in answer().
void SimAlerts::present(const platform::Alert& alert) {
    m_shown.push_back(alert);
    m_mostOnScreen = std::max(m_mostOnScreen, ++m_onScreen);
    if (m_script.empty()) return;
    platform::AlertAnswer next = m_script.front();
    m_script.pop_front();
    platform::mainQueue().post([this, next] { answer(next.button, next.text); });
}

bool SimAlerts::answer(std::size_t button, std::string text) {
    if (!current()) return false;
    // Lowered before answered() runs, so an alert presented from within it is not counted as a
    // second one.
    --m_onScreen;
    answered({button, std::move(text)});
    return true;
}

bool SimAlerts::press(const std::string& buttonTitle, std::string text) {
    const platform::Alert* up = current();
    if (!up) return false;
    auto it = std::find(up->buttons.begin(), up->buttons.end(), buttonTitle);
    if (it == up->buttons.end()) return false;
    return answer(static_cast<std::size_t>(it - up->buttons.begin()), std::move(text));
}

void SimAlerts::script(std::vector<platform::AlertAnswer> answers) {
    m_script.insert(m_script.end(), answers.begin(), answers.end());
}

} // namespace halvorin::sim
