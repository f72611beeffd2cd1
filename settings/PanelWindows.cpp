// The settings and welcome windows (stand-in).
#include "settings/PanelWindows.h"

#include "engine/SharedInstance.h"
#include "engine/StandInTrace.h"

namespace halvorin {

PanelWindows& PanelWindows::shared() { return SharedInstance<PanelWindows>::get(); }
void PanelWindows::showSettings() { recordStandIn("PanelWindows.showSettings"); }
void PanelWindows::showWelcome() { recordStandIn("PanelWindows.showWelcome"); }

} // namespace halvorin
