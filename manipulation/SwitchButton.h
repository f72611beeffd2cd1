// STAND-IN for the button on a snapped window that switches what fills its side: it only records its starts and stops.
#pragma once

#include "engine/AXWindow.h"
#include "manipulation/StandInComponent.h"

#include <functional>

namespace halvorin {

namespace standin {
inline constexpr char kSwitchButton[] = "SwitchButton";
}

class SwitchButton : public StandInComponent<standin::kSwitchButton> {
public:
    std::function<void(const AXWindowRef&)> onClick;
};

} // namespace halvorin
