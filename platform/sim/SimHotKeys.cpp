// The simulated hot-key registry.
#include "platform/sim/SimHotKeys.h"

#include <algorithm>

namespace halvorin::sim {

// Keeps the live registrations and the combinations held elsewhere, and refuses a new registration
// whose exact pair of key code and modifiers is in either. A press looks up that pair and passes
// the registration's id to the handler through deliver(), which does not itself check that the id
// is registered.
std::optional<platform::HotKeyRef> SimHotKeys::registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                                              std::uint32_t id) {
    ++m_attempts;
    if (m_heldElsewhere.contains({keyCode, modifiers}) || registration(keyCode, modifiers)) return std::nullopt;
    // References count up and are not handed out again after removal, so a stale one does not
    // remove a later registration.
    Registration r{m_nextRef++, keyCode, modifiers, id};
    m_live.push_back(r);
    return r.ref;
}

void SimHotKeys::unregisterHotKey(platform::HotKeyRef ref) {
    std::erase_if(m_live, [ref](const Registration& r) { return r.ref == ref; });
}

// A combination already registered here stays registered and still takes presses; the hold affects
// later registerHotKey() calls.
void SimHotKeys::holdElsewhere(std::uint32_t keyCode, std::uint32_t modifiers) {
    m_heldElsewhere.insert({keyCode, modifiers});
}

void SimHotKeys::releaseElsewhere(std::uint32_t keyCode, std::uint32_t modifiers) {
    m_heldElsewhere.erase({keyCode, modifiers});
}

bool SimHotKeys::press(std::uint32_t keyCode, std::uint32_t modifiers) {
    auto r = registration(keyCode, modifiers);
    if (!r) return false;
    deliver(r->id);
    return true;
}

void SimHotKeys::deliver(std::uint32_t id) {
    if (!m_handler) return;
    // The handler may install another handler while it runs; it keeps its own copy.
    PressHandler handler = m_handler;
    handler(id);
}

std::optional<SimHotKeys::Registration> SimHotKeys::registration(std::uint32_t keyCode, std::uint32_t modifiers) const {
    auto it = std::find_if(m_live.begin(), m_live.end(),
                           [&](const Registration& r) { return r.keyCode == keyCode && r.modifiers == modifiers; });
    if (it == m_live.end()) return std::nullopt;
    return *it;
}

} // namespace halvorin::sim
