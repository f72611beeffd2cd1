// Desktop notifications through org.freedesktop.Notifications on the
// session bus, sent from the bus thread; standard error where no
// notification server answers.
#pragma once

#include "platform/DesktopNotifications.h"

namespace halvorin::x11 {

class BusThread;

class X11DesktopNotifications final : public platform::DesktopNotifications {
public:
    explicit X11DesktopNotifications(BusThread& bus) : m_bus(bus) {}
    void show(const platform::DesktopNotification& notification) override;

private:
    BusThread& m_bus;
};

} // namespace halvorin::x11
