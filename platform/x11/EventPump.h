// The one place that takes events off the connection and hands them, as
// typed values, to the backend's parts.
#pragma once

#include "platform/x11/Connection.h"
#include "platform/x11/Events.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

namespace halvorin::x11 {

class EventPump {
public:
    using Listener = std::function<void(const Event&)>;
    using ListenerId = std::uint64_t;

    explicit EventPump(Connection& conn) : m_conn(conn) {}
    EventPump(const EventPump&) = delete;
    EventPump& operator=(const EventPump&) = delete;

    // Listeners run in the order added, on the main thread, while the pump
    // dispatches. They may read from the server but must not wait for events.
    ListenerId addListener(Listener listener);
    void removeListener(ListenerId id);
    // RandR's first event code, when the server has RandR.
    void setRandrEventBase(std::uint8_t base) { m_randrBase = base; }
    // The input extensions' codes, where the server has them (0: absent):
    // XInput's major opcode, XKB's and XFixes' first event codes.
    void setInputExtensions(std::uint8_t xinputOpcode, std::uint8_t xkbBase, std::uint8_t xfixesBase) {
        m_codes.xinput = xinputOpcode;
        m_codes.xkb = xkbBase;
        m_codes.xfixes = xfixesBase;
    }

    // Dispatches every event already received or readable now; never blocks.
    // A nested call (from a listener) returns at once.
    void drain();
    // Dispatches events as they come until `match` accepts one (true) or
    // `timeout` passes (false).
    bool waitFor(const std::function<bool(const Event&)>& match, std::chrono::milliseconds timeout);

private:
    // Converts and dispatches one raw event; true when it was `match`ed.
    bool handle(xcb_generic_event_t* raw, const std::function<bool(const Event&)>* match);

    Connection& m_conn;
    struct Entry {
        ListenerId id;
        Listener listener;
    };
    std::vector<Entry> m_listeners;
    ListenerId m_next = 1;
    std::uint8_t m_randrBase = 0;
    struct InputCodes {
        std::uint8_t xinput = 0, xkb = 0, xfixes = 0;
    } m_codes;
    bool m_draining = false;
};

} // namespace halvorin::x11
