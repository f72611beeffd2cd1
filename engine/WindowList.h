// A short-lived cache of the window server's on-screen window list, for
// callers that consult it on every mouse event.
#pragma once

#include "platform/WindowServer.h"

#include <vector>

namespace halvorin::WindowList {

// How long a taken list is reused, in seconds.
inline constexpr double kLifetime = 0.12;

// The on-screen windows, front to back; a new list is taken only when the
// last one is older than kLifetime (or none was taken yet). A failed call
// caches an empty list.
const std::vector<platform::WindowInfo>& onScreen();

// Forgets the cached list (tests, and a fresh desktop).
void reset();

} // namespace halvorin::WindowList
