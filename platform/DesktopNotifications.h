// Desktop notifications: a short message in the desktop's notification
// area, for things the user should learn of without being interrupted.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace halvorin::platform {

struct DesktopNotification {
    std::string summary; // one line
    std::string body;
    // The caller has printed the text on standard error itself: when no
    // notification server answers, nothing is printed again.
    bool alreadyOnStandardError = false;
    bool operator==(const DesktopNotification&) const = default;
};

// A button on a notification: its label, and what pressing it (or the
// notification itself) does, on the main thread.
struct NotificationAction {
    std::string label;
    std::function<void()> run;
};

// Writes "halvorin: <summary>: <body>" on standard error.
void printOnStandardError(const DesktopNotification& notification);

class DesktopNotifications {
public:
    virtual ~DesktopNotifications() = default;
    // Shows the notification; never waits for the desktop. Where no
    // notification server answers, the text goes to standard error instead.
    virtual void show(const DesktopNotification& notification) = 0;
    // As show(), with the action where the notification server offers
    // actions; elsewhere the text alone.
    virtual void showWithAction(const DesktopNotification& notification, const NotificationAction& action) {
        (void)action;
        show(notification);
    }
};

// For desktops without a notification area: standard error only.
class StandardErrorNotifications final : public DesktopNotifications {
public:
    void show(const DesktopNotification& notification) override {
        if (!notification.alreadyOnStandardError) printOnStandardError(notification);
    }
};

// Tells the user that the program lacks what it needs to move windows, as a
// desktop notification, at most once per burst of commands that need it. A
// burst is a run of prompts each less than kBurstGap seconds after the one
// before; only the first of a burst shows, so a key held down or a script of
// commands gives one notification, and the next command after a pause
// shows it again.
class TrustPrompt {
public:
    static constexpr double kBurstGap = 5.0;
    // `now`: monotonic seconds. Returns whether the notification was shown.
    bool request(DesktopNotifications& notifications, double now, const DesktopNotification& notification);

private:
    bool m_any = false;
    double m_last = 0;
};

} // namespace halvorin::platform
