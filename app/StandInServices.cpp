// The shell's service stand-ins.
#include "app/StandInServices.h"

#include "engine/SharedInstance.h"
#include "engine/StandInTrace.h"

namespace halvorin {

AppRules& AppRules::shared() { return SharedInstance<AppRules>::get(); }
void AppRules::start() { standInTrace().push_back("AppRules.start"); }

void MacTiling::askOnceIfNeeded() { standInTrace().push_back("MacTiling.askOnceIfNeeded"); }

Updater& Updater::shared() { return SharedInstance<Updater>::get(); }
Updater::Updater() { standInTrace().push_back("Updater.init"); }

CrashReporter& CrashReporter::shared() { return SharedInstance<CrashReporter>::get(); }
void CrashReporter::checkAtLaunch() { standInTrace().push_back("CrashReporter.checkAtLaunch"); }

} // namespace halvorin
