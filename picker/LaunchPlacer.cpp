// The launch-into-a-spot stand-in.
#include "picker/LaunchPlacer.h"

#include "engine/StandInTrace.h"

namespace halvorin {

void LaunchPlacer::launch(const std::string&, const std::string& bundleID, const std::string&, const Rect&,
                          const std::function<void(const AXWindowRef&)>&) {
    recordStandIn("LaunchPlacer.launch " + bundleID);
}

} // namespace halvorin
