// The simulated pointer tap.
#include "platform/sim/SimPointerTap.h"

namespace halvorin::sim {

namespace {
using platform::EventType;
namespace flag = platform::modifierFlag;

constexpr std::uint64_t kCombination = flag::kShift | flag::kControl | flag::kOption | flag::kCommand;
constexpr unsigned kLeft = 1, kRight = 2;

unsigned buttonOf(EventType type) {
    switch (type) {
    case EventType::leftMouseDown:
    case EventType::leftMouseUp:
    case EventType::leftMouseDragged: return kLeft;
    case EventType::rightMouseDown:
    case EventType::rightMouseUp:
    case EventType::rightMouseDragged: return kRight;
    default: return 0;
    }
}
} // namespace

std::optional<platform::MonitorToken> SimPointerTap::addButtonTap(std::uint64_t modifiers, Handler handler) {
    // There is one tap at a time: a second is refused until the first is removed.
    if (m_refuse || m_tap) return std::nullopt;
    m_tap = std::make_shared<Tap>(Tap{m_next++, modifiers & kCombination, std::move(handler)});
    return m_tap->token;
}

void SimPointerTap::removeButtonTap(platform::MonitorToken token) {
    if (!m_tap || m_tap->token != token) return;
    m_tap.reset();
    // Removal ends a taken gesture at once, so its remaining drags and releases are no longer
    // swallowed.
    m_held = 0;
}

bool SimPointerTap::offer(const platform::InputEvent& event) {
    const unsigned button = buttonOf(event.type);
    if (!button || !m_tap) return false;
    const bool press = event.type == EventType::leftMouseDown || event.type == EventType::rightMouseDown;
    const bool release = event.type == EventType::leftMouseUp || event.type == EventType::rightMouseUp;
    // The handler may remove the tap while it runs.
    std::shared_ptr<Tap> tap = m_tap;
    // During a taken gesture every button event is swallowed, whatever its modifiers or the
    // handler's answer. Left down gives 1, right down 3, left up 2, and right up 0. That last
    // release is swallowed too, though holdsGesture() is already false when the handler sees it.
    if (m_held) {
        if (press) m_held |= button;
        if (release) m_held &= ~button;
        if (tap->handler) tap->handler(event);
        return true;
    }
    // The match is exact: Shift with Command does not start a gesture for a tap on Command alone.
    if (!press || (event.modifierFlags & kCombination) != tap->modifiers) return false;
    if (!tap->handler || !tap->handler(event)) {
        ++m_replayed;
        return false;
    }
    ++m_swallowed;
    // If the handler removed or replaced its tap, this press is still swallowed but no gesture
    // starts; otherwise m_held would stay set for a tap that is gone.
    if (m_tap == tap) m_held = button;
    return true;
}

} // namespace halvorin::sim
