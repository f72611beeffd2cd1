// Desktop notifications through org.freedesktop.Notifications on the
// session bus, sent from the bus thread; standard error where no
// notification server answers.
#pragma once

#include "platform/DesktopNotifications.h"

#include <memory>

namespace halvorin::platform {
class MainQueue;
}

namespace halvorin::x11 {

class BusThread;

class X11DesktopNotifications final : public platform::DesktopNotifications {
public:
    // Actions pressed are run through `queue`.
    X11DesktopNotifications(BusThread& bus, platform::MainQueue& queue);
    // Stops listening for actions; those pressed later do nothing.
    ~X11DesktopNotifications() override;
    X11DesktopNotifications(const X11DesktopNotifications&) = delete;
    X11DesktopNotifications& operator=(const X11DesktopNotifications&) = delete;

    // A notification with an action asks the server once whether it offers
    // actions ("actions" among its capabilities) and sends the action only
    // then.
    void show(const platform::DesktopNotification& notification) override;
    void showWithAction(const platform::DesktopNotification& notification,
                        const platform::NotificationAction& action) override;

    // Lives on the bus thread.
    struct State;

private:
    BusThread& m_bus;
    std::shared_ptr<State> m_state;
};

} // namespace halvorin::x11
