// Desktop notifications: the standard-error fallback and the trust prompt's bursts.
#include "platform/DesktopNotifications.h"

#include <cstdio>

namespace halvorin::platform {

// Writes notifications to standard error as a single line, and lets a prompt through only when
// enough time has passed since the previous request.
void printOnStandardError(const DesktopNotification& notification) {
    std::string line = "halvorin: " + notification.summary;
    if (!notification.body.empty()) line += (notification.summary.empty() ? "" : ": ") + notification.body;
    line += '\n';
    std::fputs(line.c_str(), stderr);
}

bool TrustPrompt::request(DesktopNotifications& notifications, double now, const DesktopNotification& notification) {
    const bool sameBurst = m_any && now - m_last < kBurstGap;
    m_any = true;
    // Suppressed requests move the time too: with requests at 0, 4 and 8 seconds only the first
    // shows.
    m_last = now;
    if (sameBurst) return false;
    notifications.show(notification);
    return true;
}

} // namespace halvorin::platform
