// The simulated pointer tap: presses posted through SimInput with exactly
// the tap's modifiers (Caps Lock aside) reach its handler first; a gesture
// it takes is kept from the global monitors until no button is held.
#pragma once

#include "platform/PointerTap.h"

#include <memory>

namespace halvorin::sim {

class SimPointerTap final : public platform::PointerTap {
public:
    std::optional<platform::MonitorToken> addButtonTap(std::uint64_t modifiers, Handler handler) override;
    void removeButtonTap(platform::MonitorToken token) override;
    bool holdsGesture() const override { return m_held != 0; }

    // --- Staging.
    // Another program holds the combinations: new taps are refused.
    void refuseTaps(bool refuse) { m_refuse = refuse; }

    // A mouse event on its way to the monitors: true when the tap swallows it.
    bool offer(const platform::InputEvent& event);

    // --- Inspection.
    bool hasTap() const { return m_tap != nullptr; }
    // Presses the tap let through to the windows, and presses it took.
    int replayed() const { return m_replayed; }
    int swallowed() const { return m_swallowed; }

private:
    struct Tap {
        platform::MonitorToken token = 0;
        std::uint64_t modifiers = 0;
        Handler handler;
    };
    std::shared_ptr<Tap> m_tap;
    platform::MonitorToken m_next = 1;
    bool m_refuse = false;
    unsigned m_held = 0; // bit 0: left, bit 1: right, while a taken gesture lasts
    int m_replayed = 0;
    int m_swallowed = 0;
};

} // namespace halvorin::sim
