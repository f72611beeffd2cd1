// Accessibility observers on X11.
#include "platform/x11/X11Observers.h"

#include <algorithm>

namespace halvorin::x11 {

using platform::AXElement;
using platform::AXError;
using Kind = platform::AXElement::Kind;

namespace {

bool isKnown(std::string_view notification) {
    return notification == platform::ax::kWindowMiniaturized || notification == platform::ax::kWindowDeminiaturized ||
           notification == platform::ax::kUIElementDestroyed;
}

// Identity without the messaging timeout.
AXElement plain(const AXElement& e) { return AXElement{e.kind, e.pid, e.id, 0}; }

} // namespace

// The serial is read through `m_hub` because `hub` has already been moved from. That works only
// while `m_hub` is declared before `m_serial`, and the hub must not be null.
X11Observer::X11Observer(std::shared_ptr<ObserverHub> hub, std::int32_t pid, Callback callback, Watch watch)
    : m_hub(std::move(hub)), m_pid(pid), m_callback(std::move(callback)), m_watch(std::move(watch)),
      m_serial(m_hub->nextSerial++) {
    m_hub->observers.push_back(this);
}

// The hub holds a bare pointer to this observer, so it has to leave the list before its memory
// goes.
X11Observer::~X11Observer() { std::erase(m_hub->observers, this); }

AXError X11Observer::addNotification(const AXElement& element, std::string_view notification) {
    if (!isKnown(notification)) return AXError::failure;
    if (element.kind == Kind::window) {
        // The watch comes before anything is stored, so a window it refuses leaves no registration
        // behind.
        if (AXError error = m_watch(element); error != AXError::success) return error;
    } else if (element.kind != Kind::application || element.pid != m_pid) {
        return AXError::illegalArgument;
    }
    AXElement key = plain(element);
    // Adding the same pair twice succeeds but keeps one entry, so a single removal ends it.
    for (const auto& r : m_registrations)
        if (r.element == key && r.notification == notification) return AXError::success;
    m_registrations.push_back({key, std::string(notification)});
    return AXError::success;
}

AXError X11Observer::removeNotification(const AXElement& element, std::string_view notification) {
    AXElement key = plain(element);
    auto before = m_registrations.size();
    std::erase_if(m_registrations,
                  [&](const Registration& r) { return r.element == key && r.notification == notification; });
    // An unchanged size means nothing matched, which is reported as a failure.
    return before == m_registrations.size() ? AXError::failure : AXError::success;
}

// The first matching registration wins. A window registration matches by id alone; an application
// one compares `pid` and builds the window's element. With the application of process 40
// registered, window 7 of process 40 gives {window, 40, 7, 0}, and window 7 of process 41 gives
// nothing.
std::optional<AXElement> X11Observer::hears(std::uint64_t window, std::int32_t pid,
                                            const std::string& notification) const {
    for (const auto& r : m_registrations) {
        if (r.notification != notification) continue;
        if (r.element.kind == Kind::window && r.element.id == window) return r.element;
        if (r.element.kind == Kind::application && pid == m_pid) return AXElement{Kind::window, pid, window, 0};
    }
    return std::nullopt;
}

void X11Observer::deliver(const AXElement& element, const std::string& notification) const {
    if (m_callback) m_callback(element, notification);
}

void notifyObservers(const std::shared_ptr<ObserverHub>& hub, platform::MainQueue& queue, std::uint64_t window,
                     std::int32_t pid, const std::string& notification) {
    for (const X11Observer* observer : hub->observers) {
        // Only a filter: the element found here is dropped, and the delivery looks it up anew.
        if (!observer->hears(window, pid, notification)) continue;
        std::weak_ptr<ObserverHub> weak = hub;
        // The serial is captured rather than the pointer, since a new observer could be allocated
        // at a destroyed one's address. The weak hub lets a delivery that outlives the hub end
        // quietly.
        queue.post([weak, serial = observer->serial(), window, pid, notification] {
            auto live = weak.lock();
            if (!live) return;
            for (const X11Observer* o : live->observers) {
                if (o->serial() != serial) continue;
                // Asked again: it may have stopped listening since.
                if (auto element = o->hears(window, pid, notification)) o->deliver(*element, notification);
            }
        });
    }
}

} // namespace halvorin::x11
