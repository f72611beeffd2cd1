// The picker stand-ins.
#include "picker/StandInPicker.h"

#include "engine/SharedInstance.h"
#include "engine/StandInTrace.h"

namespace halvorin {

SnapPicker& SnapPicker::shared() { return SharedInstance<SnapPicker>::get(); }

void SnapPicker::show(WindowAction action, const platform::Screen&, const AXWindowRef&, bool force) {
    standInTrace().push_back("SnapPicker.show " + std::string(rawValue(action)) + (force ? " force" : ""));
    m_open = true;
}

void SnapPicker::replace(const AXWindowRef&) {
    standInTrace().push_back("SnapPicker.replace");
    m_open = true;
}

void SnapPicker::dismiss(bool animated) {
    standInTrace().push_back(animated ? "SnapPicker.dismiss animated" : "SnapPicker.dismiss");
    m_open = false;
}

UsageTracker& UsageTracker::shared() { return SharedInstance<UsageTracker>::get(); }
void UsageTracker::start() { standInTrace().push_back("UsageTracker.start"); }

AppIndex& AppIndex::shared() { return SharedInstance<AppIndex>::get(); }
void AppIndex::refreshIfNeeded() { standInTrace().push_back("AppIndex.refreshIfNeeded"); }

void CaptureWarmUp::run() { standInTrace().push_back("CaptureWarmUp.run"); }

} // namespace halvorin
