// The simulated desktop's own edge tiling: staged presence and value, and a
// count of the writes that turned it off.
#pragma once

#include "platform/SystemTiling.h"

#include <optional>

namespace halvorin::sim {

class SimSystemTiling final : public platform::SystemTiling {
public:
    bool available() override { return m_available; }
    // An unset or unreadable value counts as on.
    bool edgeDragOn() override { return m_available && m_value.value_or(true); }
    void turnOff() override {
        ++m_turnOffs;
        if (m_writable) m_value = false;
    }
    std::string windowManagerName() override { return m_name; }
    std::string settingsPlace() override { return m_place; }

    // --- Staging.
    void stage(bool available, std::optional<bool> value, std::string name = "Xfwm4",
               std::string place = "Window Manager Tweaks › Accessibility") {
        m_available = available;
        m_value = value;
        m_name = std::move(name);
        m_place = std::move(place);
    }
    // A store that refuses writes: turnOff() changes nothing.
    void setWritable(bool writable) { m_writable = writable; }
    std::optional<bool> value() const { return m_value; }
    int turnOffCount() const { return m_turnOffs; }

private:
    bool m_available = false;
    bool m_writable = true;
    std::optional<bool> m_value;
    std::string m_name;
    std::string m_place;
    int m_turnOffs = 0;
};

} // namespace halvorin::sim
