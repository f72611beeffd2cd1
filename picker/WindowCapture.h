// STAND-IN for the capture of window previews: the permission and the
// warm-up. Previews are allowed until the capture code says otherwise
// (nothing asks for a permission yet, and cards without a preview show their
// application's icon); the requests are recorded.
#pragma once

namespace halvorin {

namespace CapturePermission {
// Whether window previews may be captured.
bool preflight();
// Asks the desktop for the permission.
void request();
// Tests stage the answer of preflight().
void setAllowed(bool allowed);
} // namespace CapturePermission

namespace CaptureWarmUp {
void run();
}

} // namespace halvorin
