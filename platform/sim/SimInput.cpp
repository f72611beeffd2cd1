// Simulated input: delivering scripted events to monitors and key taps.
#include "platform/sim/SimInput.h"

#include "platform/sim/SimPointerTap.h"

namespace halvorin::sim {

using platform::EventType;
using platform::MonitorToken;

// The throttle's callbacks capture this, so the object must stay at its address while m_hover
// lives. m_hover is the last member and so is destroyed first, before the monitors and pointer
// state its callbacks read.
SimInput::SimInput(platform::MainQueue& queue, SimPointerTap* pointerTap)
    : m_queue(queue), m_pointerTap(pointerTap), m_hover(queue, {nullptr,
                                                                [this]() -> std::optional<Point> {
                                                                    // Any held button withholds the location from the
                                                                    // throttle, even though m_mouse stays current.
                                                                    if (m_buttons) return std::nullopt;
                                                                    return m_mouse;
                                                                },
                                                                [this](Point location) { reportHover(location); }}) {}

// The mask is 0, so post() never matches this monitor and only reportHover() calls it. It still
// counts in monitorCount() and shows as a 0 in monitorMasks(), but onMonitorChange is not told of
// it.
MonitorToken SimInput::addHoverMonitor(double interval, Handler handler) {
    MonitorToken token = m_next++;
    auto monitor = std::make_shared<Monitor>(Monitor{0, std::move(handler), true, interval, false});
    m_monitors.emplace(token, std::move(monitor));
    hoverChanged();
    return token;
}

void SimInput::hoverChanged() {
    std::optional<double> shortest;
    for (const auto& [token, monitor] : m_monitors)
        if (monitor->hoverInterval && (!shortest || *monitor->hoverInterval < *shortest))
            shortest = monitor->hoverInterval;
    m_hover.setInterval(shortest);
}

void SimInput::reportHover(Point location) {
    platform::InputEvent event;
    event.type = EventType::mouseMoved;
    event.timestamp = m_queue.now();
    event.location = location;
    event.modifierFlags = m_flags;
    // Handlers may add or remove monitors, which could invalidate a walk over the map itself. The
    // copied pointers keep a removed monitor alive until the loop reaches it and sees that it is
    // no longer live.
    std::vector<std::shared_ptr<Monitor>> monitors;
    for (const auto& [token, monitor] : m_monitors)
        if (monitor->hoverInterval) monitors.push_back(monitor);
    for (const auto& monitor : monitors) {
        if (!monitor->live) continue;
        Handler handler = monitor->handler;
        if (handler) handler(event);
    }
}

MonitorToken SimInput::addGlobalMonitor(platform::EventMask mask, Handler handler) {
    return addMonitor(mask, std::move(handler), false);
}

MonitorToken SimInput::addLocalMonitor(platform::EventMask mask, Handler handler) {
    return addMonitor(mask, std::move(handler), true);
}

MonitorToken SimInput::addMonitor(platform::EventMask mask, Handler handler, bool local) {
    MonitorToken token = m_next++;
    m_monitors.emplace(token, std::make_shared<Monitor>(Monitor{mask, std::move(handler), true, std::nullopt, local}));
    // Runs after the emplace, so the callback already finds the new monitor counted.
    if (onMonitorChange) onMonitorChange(mask, true);
    return token;
}

bool SimInput::isLocal(EventType type) const {
    switch (type) {
    case EventType::keyDown:
    case EventType::keyUp:
    case EventType::flagsChanged: return m_ownWindowActive || !m_taps.empty();
    default: return m_pointerOverOwn;
    }
}

void SimInput::removeMonitor(MonitorToken token) {
    auto it = m_monitors.find(token);
    if (it == m_monitors.end()) return;
    // A delivery in progress holds the monitor: mark it so it is skipped.
    it->second->live = false;
    // Both values are read before the erase, which may free the monitor. hoverChanged() has to
    // come after it, so that the interval is worked out from the monitors that remain.
    platform::EventMask mask = it->second->mask;
    const bool hover = it->second->hoverInterval.has_value();
    m_monitors.erase(it);
    if (hover) hoverChanged();
    else if (onMonitorChange) onMonitorChange(mask, false);
}

std::optional<MonitorToken> SimInput::addKeyTap(TapHandler handler) {
    if (m_refuseTaps) return std::nullopt;
    // Taps and monitors draw from one counter, so a tap's token never matches a monitor, or the
    // reverse.
    MonitorToken token = m_next++;
    m_taps.emplace(token, std::make_shared<Tap>(Tap{std::move(handler)}));
    return token;
}

void SimInput::removeTap(MonitorToken token) {
    auto it = m_taps.find(token);
    if (it == m_taps.end()) return;
    it->second->live = false;
    m_taps.erase(it);
}

std::vector<platform::EventMask> SimInput::monitorMasks() const {
    std::vector<platform::EventMask> out;
    for (const auto& [token, monitor] : m_monitors) out.push_back(monitor->mask);
    return out;
}

bool SimInput::post(const platform::InputEvent& event) {
    // Flag changes are not offered to the key taps; they take the other branch, where the pointer
    // tap passes them on because they belong to no button.
    if (event.type == EventType::keyDown || event.type == EventType::keyUp) {
        // Tokens grow, so map order is the order the taps were added in.
        std::vector<std::shared_ptr<Tap>> taps;
        for (const auto& [token, tap] : m_taps) taps.push_back(tap);
        for (const auto& tap : taps) {
            if (!tap->live) continue;
            // The handler is copied: it may remove its own tap while it runs.
            TapHandler handler = tap->handler;
            if (handler && handler(event)) return true;
        }
    } else if (m_pointerTap && m_pointerTap->offer(event)) {
        return true;
    }
    // Decided only after the taps have run. If the last tap removes itself and lets the key
    // through, m_taps is empty by now, and the key goes to the global monitors unless our own
    // window is active.
    const bool local = isLocal(event.type);
    std::vector<std::shared_ptr<Monitor>> monitors;
    for (const auto& [token, monitor] : m_monitors)
        if ((monitor->mask & platform::maskOf(event.type)) && monitor->local == local) monitors.push_back(monitor);
    for (const auto& monitor : monitors) {
        if (!monitor->live) continue;
        Handler handler = monitor->handler;
        if (handler) handler(event);
    }
    return false;
}

// The pointer and button state change before delivery, so handlers see the new state, and it stays
// changed even when a tap swallows the event. Events given straight to post() leave that state
// alone.
bool SimInput::postMouse(EventType type, Point location) {
    m_mouse = location;
    switch (type) {
    case EventType::leftMouseDown:
    case EventType::rightMouseDown: m_buttons |= 1u << static_cast<unsigned>(type); break;
    // A release clears the bit of its matching press type, since that is the bit the press set.
    // After left down, right down and left up, the right bit remains and still holds back hover
    // locations.
    case EventType::leftMouseUp: m_buttons &= ~(1u << static_cast<unsigned>(EventType::leftMouseDown)); break;
    case EventType::rightMouseUp: m_buttons &= ~(1u << static_cast<unsigned>(EventType::rightMouseDown)); break;
    case EventType::mouseMoved:
        // This feeds only the hover monitors; the same motion also goes through post() below, for
        // monitors whose mask includes mouseMoved.
        if (m_hover.listening()) m_hover.motion();
        break;
    default: break;
    }
    platform::InputEvent event;
    event.type = type;
    event.timestamp = m_queue.now();
    event.location = location;
    event.modifierFlags = m_flags;
    return post(event);
}

void SimInput::postFlags(std::uint64_t flags) {
    // Stored before delivery, so a handler that asks modifierFlags() gets the same flags as the
    // event carries. setModifierFlags() stores them without any event.
    m_flags = flags;
    platform::InputEvent event;
    event.type = EventType::flagsChanged;
    event.timestamp = m_queue.now();
    event.location = m_mouse;
    event.modifierFlags = flags;
    post(event);
}

bool SimInput::postKey(EventType type, std::uint16_t keyCode) {
    platform::InputEvent event;
    event.type = type;
    event.timestamp = m_queue.now();
    event.location = m_mouse;
    event.modifierFlags = m_flags;
    event.keyCode = keyCode;
    return post(event);
}

} // namespace halvorin::sim
