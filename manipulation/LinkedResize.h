// STAND-IN for resizing the windows that share an edge together: it only records its starts and stops.
#pragma once

#include "manipulation/StandInComponent.h"

namespace halvorin {

namespace standin {
inline constexpr char kLinkedResize[] = "LinkedResize";
}

class LinkedResize : public StandInComponent<standin::kLinkedResize> {};

} // namespace halvorin
