// STAND-IN for the handle on the divider between two snapped windows: it only records its starts and stops.
#pragma once

#include "manipulation/StandInComponent.h"

namespace halvorin {

namespace standin {
inline constexpr char kDividerHandle[] = "DividerHandle";
}

class DividerHandle : public StandInComponent<standin::kDividerHandle> {};

} // namespace halvorin
