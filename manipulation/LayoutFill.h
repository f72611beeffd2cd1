// After a window was dropped on a layout slot, asks through the picker for a
// window for each other slot of the layout, one after the other.
#pragma once

#include "core/Rect.h"
#include "engine/AXWindow.h"

#include <string>
#include <vector>

namespace halvorin::LayoutFill {

// A pick's window moves this long before the picker asks for the next slot.
inline constexpr double kNextSlotDelay = 0.32;

// The picker's title for the k-th of n slots.
std::string title(std::size_t k, std::size_t n);

// `rects` are the layout's slot frames (Accessibility coordinates) in slot
// order, `filledSlot` the one `placed` already took. Opens the picker for
// the first other slot; each pick moves its window there, regrouped, and
// asks for the next slot. The run ends when every slot is asked for, when a
// picker closes without a pick, or when another picker is open by the time
// the next slot's turn comes. Main thread only.
void run(std::vector<Rect> rects, std::size_t filledSlot, const AXWindowRef& placed);

} // namespace halvorin::LayoutFill
