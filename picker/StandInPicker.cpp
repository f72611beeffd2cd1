// The picker's stand-ins.
#include "picker/StandInPicker.h"

#include "engine/SharedInstance.h"
#include "engine/StandInTrace.h"

namespace halvorin {

AppIndex& AppIndex::shared() { return SharedInstance<AppIndex>::get(); }
void AppIndex::refreshIfNeeded() { standInTrace().push_back("AppIndex.refreshIfNeeded"); }

// Only the bundle identifier reaches the trace, so calls that differ just in URL, name or
// rectangle leave equal entries.
void LaunchPlacer::launch(const std::string&, const std::string& bundleID, const std::string&, const Rect&,
                          std::function<void(const AXWindowRef&)>) {
    standInTrace().push_back("LaunchPlacer.launch " + bundleID);
}

namespace {
// One flag for the whole process: a false staged by one test stays until setAllowed(true) is
// called.
bool g_captureAllowed = true;
}

bool CapturePermission::preflight() { return g_captureAllowed; }
// Leaves the flag alone, so preflight() answers the same before and after a request.
void CapturePermission::request() { standInTrace().push_back("CapturePermission.request"); }
void CapturePermission::setAllowed(bool allowed) { g_captureAllowed = allowed; }

void CaptureWarmUp::run() { standInTrace().push_back("CaptureWarmUp.run"); }

} // namespace halvorin
