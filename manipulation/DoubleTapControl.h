// STAND-IN for the double tap of Control that switches the focused side: it only records its starts and stops.
#pragma once

#include "manipulation/StandInComponent.h"

#include <functional>

namespace halvorin {

namespace standin {
inline constexpr char kDoubleTapControl[] = "DoubleTapControl";
}

class DoubleTapControl : public StandInComponent<standin::kDoubleTapControl> {
public:
    std::function<void()> onDoubleTap;
};

} // namespace halvorin
