// Simulated global hot keys: a registry of combinations, combinations that
// another program holds, and key presses that reach the registered handler.
#pragma once

#include "platform/HotKeys.h"

#include <cstdint>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace halvorin::sim {

class SimHotKeys final : public platform::HotKeys {
public:
    struct Registration {
        platform::HotKeyRef ref = 0;
        std::uint32_t keyCode = 0;
        std::uint32_t modifiers = 0;
        std::uint32_t id = 0;
    };

    void setPressHandler(PressHandler handler) override { m_handler = std::move(handler); }
    // Refused while another program holds the combination, and when it is
    // already registered here (the desktop keeps one owner per combination).
    std::optional<platform::HotKeyRef> registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                                      std::uint32_t id) override;
    // Unknown references are ignored.
    void unregisterHotKey(platform::HotKeyRef ref) override;

    // --- Staging.
    // Another program takes (or lets go of) a combination.
    void holdElsewhere(std::uint32_t keyCode, std::uint32_t modifiers);
    void releaseElsewhere(std::uint32_t keyCode, std::uint32_t modifiers);
    // The user presses a combination: when it is registered here the press
    // handler runs at once with its id, as the desktop would deliver it.
    // Returns whether a registration took the press.
    bool press(std::uint32_t keyCode, std::uint32_t modifiers);
    // A press event carrying any id, such as one that was queued before its
    // registration went away.
    void deliver(std::uint32_t id);

    // --- Inspection.
    // The live registrations, oldest first.
    const std::vector<Registration>& registrations() const { return m_live; }
    std::optional<Registration> registration(std::uint32_t keyCode, std::uint32_t modifiers) const;
    // Every registerHotKey call so far, successful or not.
    int attemptCount() const { return m_attempts; }

private:
    PressHandler m_handler;
    std::vector<Registration> m_live;
    std::set<std::pair<std::uint32_t, std::uint32_t>> m_heldElsewhere;
    platform::HotKeyRef m_nextRef = 1;
    int m_attempts = 0;
};

} // namespace halvorin::sim
