// Whether the picker may show live previews, and the capture warm-up that
// readies the desktop's capture before the first previews or move snapshots.
#pragma once

namespace halvorin {

namespace CapturePermission {
// Whether windows can be captured on this desktop.
bool preflight();
// The "Show live previews" answer: there is no permission to grant on this
// desktop, so it readies the capture (the warm-up) for the next showing.
void request();
} // namespace CapturePermission

namespace CaptureWarmUp {
// Starts one warm-up unless one is running or capture is not available;
// returns at once.
void run();
// Whether a warm-up is under way.
bool running();
} // namespace CaptureWarmUp

} // namespace halvorin
