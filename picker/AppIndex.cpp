// The application index stand-in.
#include "picker/AppIndex.h"

#include "engine/SharedInstance.h"
#include "engine/StandInTrace.h"

namespace halvorin {

AppIndex& AppIndex::shared() { return SharedInstance<AppIndex>::get(); }
void AppIndex::refreshIfNeeded() { recordStandIn("AppIndex.refreshIfNeeded"); }

} // namespace halvorin
