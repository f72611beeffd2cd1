// Snap groups (stand-in).
#include "engine/SnapGroups.h"

#include "engine/SharedInstance.h"

namespace halvorin {

SnapGroups& SnapGroups::shared() { return SharedInstance<SnapGroups>::get(); }

std::optional<SnapGroup> SnapGroups::intactGroup(const AXWindow& window) const {
    for (const auto& group : groups)
        for (const auto& member : group.members)
            if (member->sameElement(window)) return group;
    return std::nullopt;
}

void SnapGroups::replace(const AXWindowRef& old, const AXWindowRef& with) {
    for (auto& group : groups)
        for (auto& member : group.members)
            if (member->sameElement(*old)) member = with;
}

} // namespace halvorin
