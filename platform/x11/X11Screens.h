// The displays: the monitors in AppKit coordinates, primary first, and the
// one that holds the active window.
#pragma once

#include "platform/Notifications.h"
#include "platform/Screens.h"
#include "platform/x11/Context.h"
#include "platform/x11/MonitorLayout.h"

#include <memory>
#include <vector>

namespace halvorin::x11 {

class X11Screens final : public platform::Screens {
public:
    // Posts kDidChangeScreenParameters on `center` when the list changes.
    X11Screens(Context& context, platform::NotificationCenter& center);
    ~X11Screens() override;

    std::vector<platform::Screen> screens() override;
    // The monitor that holds the centre of the active window, else the
    // pointer, else the first.
    std::optional<platform::Screen> mainScreen() override;

    // From the monitors' cache, inside the event pump: a burst of changes
    // becomes one check on the main queue, and one notification when the
    // list really changed.
    void monitorsMayHaveChanged();

private:
    Context& m_ctx;
    platform::NotificationCenter& m_center;
    std::vector<platform::Screen> m_published;
    // Qt's scale for each monitor, asked once for each arrangement: the
    // screens are read many times a move, Qt's scales change only with it.
    std::vector<RootRect> m_scaledFor;
    std::vector<double> m_scales;
    bool m_checkPending = false;
    // Lets a check still queued at destruction do nothing.
    std::shared_ptr<X11Screens*> m_self;
};

} // namespace halvorin::x11
