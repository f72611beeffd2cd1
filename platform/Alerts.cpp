// The alert queue shared by every desktop.
#include "platform/Alerts.h"

#include "platform/Platform.h"

namespace halvorin::platform {

void Alerts::show(Alert alert, Done done) {
    if (alert.buttons.empty()) alert.buttons.push_back("OK");
    const bool idle = m_queue.empty();
    m_queue.push_back({std::move(alert), std::move(done)});
    // An alert asked for from an answer's handler waits until that handler
    // has returned; answered() presents it then.
    if (idle && !m_answering) present(m_queue.front().alert);
}

void Alerts::answered(const AlertAnswer& answer) {
    if (m_queue.empty() || m_answering) return;
    Pending done = std::move(m_queue.front());
    m_queue.pop_front();
    AlertAnswer given = answer;
    if (given.button >= done.alert.buttons.size()) given.button = done.alert.cancelButton.value_or(0);
    m_answering = true;
    if (done.done) done.done(given);
    m_answering = false;
    if (!m_queue.empty()) present(m_queue.front().alert);
}

void UnattendedAlerts::present(const Alert& alert) {
    AlertAnswer answer;
    answer.button = alert.cancelButton.value_or(alert.buttons.size() - 1);
    // Never from inside present(): the caller is still in show().
    mainQueue().post([this, answer] { answered(answer); });
}

} // namespace halvorin::platform
