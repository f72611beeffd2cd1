// The crash-report stand-in.
#include "app/StandInServices.h"

#include "engine/SharedInstance.h"
#include "engine/StandInTrace.h"

namespace halvorin {

CrashReporter& CrashReporter::shared() { return SharedInstance<CrashReporter>::get(); }
void CrashReporter::checkAtLaunch() { standInTrace().push_back("CrashReporter.checkAtLaunch"); }

} // namespace halvorin
