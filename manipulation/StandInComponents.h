// STAND-INS for the input components not built yet. They hold no monitors:
// each only tracks whether it runs, so the shell's start-up and recovery can
// run and be tested. The gesture components replace them one by one.
#pragma once

#include "engine/AXWindow.h"
#include "engine/StandInTrace.h"
#include "manipulation/InputComponent.h"

#include <functional>
#include <string>
#include <vector>

namespace halvorin {

template <const char* Name>
class StandInComponent : public InputComponent {
public:
    void start() override {
        standInTrace().push_back(std::string(Name) + ".start");
        m_running = true;
    }
    void stop() override {
        standInTrace().push_back(std::string(Name) + ".stop");
        m_running = false;
    }
    bool isRunning() const override { return m_running; }

private:
    bool m_running = false;
};

namespace standin {
inline constexpr char kModifierDrag[] = "ModifierDrag";
inline constexpr char kLinkedResize[] = "LinkedResize";
inline constexpr char kDoubleTapControl[] = "DoubleTapControl";
inline constexpr char kSwitchButton[] = "SwitchButton";
inline constexpr char kDividerHandle[] = "DividerHandle";
} // namespace standin

class ModifierDrag : public StandInComponent<standin::kModifierDrag> {};
class LinkedResize : public StandInComponent<standin::kLinkedResize> {};
class DoubleTapControl : public StandInComponent<standin::kDoubleTapControl> {
public:
    std::function<void()> onDoubleTap;
};
class SwitchButton : public StandInComponent<standin::kSwitchButton> {
public:
    std::function<void(const AXWindowRef&)> onClick;
};
class DividerHandle : public StandInComponent<standin::kDividerHandle> {};

} // namespace halvorin
