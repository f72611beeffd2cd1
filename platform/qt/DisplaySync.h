// A round trip on Qt's own connection to the display server. Qt sends its
// requests when its event loop next turns; what must reach the server before
// anything else happens (a panel's painted picture before our window moves,
// a keyboard grab given back before the next key) waits for this.
#pragma once

#include <functional>

namespace halvorin::qt {

// The X11 side installs it; empty uninstalls.
void setDisplaySync(std::function<void()> sync);
// Returns once the server has every request Qt made so far; nothing happens
// without an installed sync (no display, or the platform gone).
void syncDisplay();

} // namespace halvorin::qt
