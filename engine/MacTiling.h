// The desktop's own edge tiling, which fights our drag snapping for the same
// gesture: whether it is on, turning it off, and the one-time offer to.
#pragma once

#include <string>
#include <string_view>

namespace halvorin::MacTiling {

// Set once the offer has been made (by the launch offer or the welcome tour).
inline constexpr std::string_view kAskedKey = "macTilingAsked";

// Whether the window manager's own edge tiling is on; false where it has
// none we know of.
bool edgeDragOn();
void turnOff();
// The offer: once, when the desktop's tiling is on; remembered before the
// alert shows, so that no answer (or none at all) brings it back.
void askOnceIfNeeded();

// The name the texts give the desktop: its session name, else its window
// manager's.
std::string desktopName();
// "the place › in its settings" where the tiling can be turned on again, or
// "your desktop's settings".
std::string settingsPlace();

} // namespace halvorin::MacTiling
