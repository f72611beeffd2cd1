// What the input components that are not built yet share: they hold no
// monitors, each only tracks whether it runs and records its starts and
// stops, so that the shell's start-up and recovery can run and be tested.
#pragma once

#include "engine/StandInTrace.h"
#include "manipulation/InputComponent.h"

#include <string>

namespace halvorin {

template <const char* Name>
class StandInComponent : public InputComponent {
public:
    void start() override {
        recordStandIn(std::string(Name) + ".start");
        m_running = true;
    }
    void stop() override {
        recordStandIn(std::string(Name) + ".stop");
        m_running = false;
    }
    bool isRunning() const override { return m_running; }

private:
    bool m_running = false;
};

} // namespace halvorin
