// STAND-IN for moving and resizing a window with a modifier held: it only records its starts and stops.
#pragma once

#include "manipulation/StandInComponent.h"

namespace halvorin {

namespace standin {
inline constexpr char kModifierDrag[] = "ModifierDrag";
}

class ModifierDrag : public StandInComponent<standin::kModifierDrag> {};

} // namespace halvorin
