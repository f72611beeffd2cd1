// Accessibility observers on X11: registrations per window (or for all
// windows of an application), fed by the client tracker and delivered later
// on the main queue.
#pragma once

#include "platform/Accessibility.h"
#include "platform/MainQueue.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace halvorin::x11 {

class X11Observer;

// The observers alive now. Shared with the deliveries in flight, which find
// their observer again (by serial) when they run, so that an observer that
// was destroyed or stopped listening meanwhile hears nothing.
struct ObserverHub {
    std::vector<X11Observer*> observers;
    std::uint64_t nextSerial = 1;
};

class X11Observer final : public platform::AXObserver {
public:
    // `watch` makes sure the window's events reach us; it answers
    // invalidUIElement for a window that is gone.
    using Watch = std::function<platform::AXError(const platform::AXElement& window)>;

    X11Observer(std::shared_ptr<ObserverHub> hub, std::int32_t pid, Callback callback, Watch watch);
    ~X11Observer() override;

    // The element is a window of this observer's process, or its application
    // element (then every window of the process is heard). The notifications
    // are "AXWindowMiniaturized", "AXWindowDeminiaturized" and
    // "AXUIElementDestroyed"; others fail.
    platform::AXError addNotification(const platform::AXElement& element, std::string_view notification) override;
    platform::AXError removeNotification(const platform::AXElement& element, std::string_view notification) override;

    std::uint64_t serial() const { return m_serial; }
    // The element to hand over when `window` of `pid` has `notification`, or
    // nothing when this observer does not listen for it.
    std::optional<platform::AXElement> hears(std::uint64_t window, std::int32_t pid,
                                             const std::string& notification) const;
    void deliver(const platform::AXElement& element, const std::string& notification) const;

private:
    struct Registration {
        platform::AXElement element;
        std::string notification;
    };

    std::shared_ptr<ObserverHub> m_hub;
    std::int32_t m_pid;
    Callback m_callback;
    Watch m_watch;
    std::uint64_t m_serial;
    std::vector<Registration> m_registrations;
};

// Posts the notification to every observer that hears it; the delivery runs
// later on the main queue.
void notifyObservers(const std::shared_ptr<ObserverHub>& hub, platform::MainQueue& queue, std::uint64_t window,
                     std::int32_t pid, const std::string& notification);

} // namespace halvorin::x11
