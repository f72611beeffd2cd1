// Simulated desktop notifications: every one shown is recorded.
#pragma once

#include "platform/DesktopNotifications.h"

#include <string>
#include <vector>

namespace halvorin::sim {

class SimDesktopNotifications final : public platform::DesktopNotifications {
public:
    void show(const platform::DesktopNotification& notification) override {
        m_shown.push_back(notification);
        m_actions.emplace_back();
    }
    void showWithAction(const platform::DesktopNotification& notification,
                        const platform::NotificationAction& action) override {
        m_shown.push_back(notification);
        m_actions.push_back(action);
    }
    // Every notification shown so far, in order.
    const std::vector<platform::DesktopNotification>& shown() const { return m_shown; }
    void clear() {
        m_shown.clear();
        m_actions.clear();
    }
    // The label of the action of the notification at `index`; empty for none.
    std::string actionLabel(std::size_t index) const { return index < m_actions.size() ? m_actions[index].label : ""; }
    // The user presses the action of the notification at `index`, as a
    // server that offers actions shows it; false when it has none.
    bool pressAction(std::size_t index) {
        if (index >= m_actions.size() || !m_actions[index].run) return false;
        m_actions[index].run();
        return true;
    }

private:
    std::vector<platform::DesktopNotification> m_shown;
    std::vector<platform::NotificationAction> m_actions;
};

} // namespace halvorin::sim
