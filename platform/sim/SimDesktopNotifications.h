// Simulated desktop notifications: every one shown is recorded.
#pragma once

#include "platform/DesktopNotifications.h"

#include <vector>

namespace halvorin::sim {

class SimDesktopNotifications final : public platform::DesktopNotifications {
public:
    void show(const platform::DesktopNotification& notification) override { m_shown.push_back(notification); }
    // Every notification shown so far, in order.
    const std::vector<platform::DesktopNotification>& shown() const { return m_shown; }
    void clear() { m_shown.clear(); }

private:
    std::vector<platform::DesktopNotification> m_shown;
};

} // namespace halvorin::sim
