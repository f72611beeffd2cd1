// The fades of hover overlays and the launch placeholder: a panel fades its
// content in (optionally rising into place) and out.
#pragma once

#include "platform/Panel.h"

#include <functional>

namespace halvorin::PanelFades {

// Shows the panel and fades its content in over `duration` (ease-out); with
// a non-zero `slideFromBelow` the content also rises that many points.
void fadeIn(platform::Panel& panel, double slideFromBelow, double duration);

// Fades the content out from what is on screen now and then calls
// `completion` on the main queue. The panel is not ordered out here: the
// caller decides that in the completion.
void fadeOut(platform::Panel& panel, double duration, std::function<void()> completion);

} // namespace halvorin::PanelFades
