// The window-capture stand-in.
#include "picker/WindowCapture.h"

#include "engine/StandInTrace.h"

namespace halvorin {

namespace {
bool g_captureAllowed = true;
}

bool CapturePermission::preflight() { return g_captureAllowed; }
void CapturePermission::request() { recordStandIn("CapturePermission.request"); }
void CapturePermission::setAllowed(bool allowed) { g_captureAllowed = allowed; }

void CaptureWarmUp::run() { recordStandIn("CaptureWarmUp.run"); }

} // namespace halvorin
