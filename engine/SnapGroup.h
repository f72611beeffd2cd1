// One snap group: windows tiled edge to edge that act as a unit. Groups are
// shared by reference, so the store, the window manager and the divider
// handle all see the same members and flag.
#pragma once

#include "engine/AXWindow.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace halvorin {

class SnapGroup {
public:
    SnapGroup(std::string id, std::vector<AXWindowRef> members) : id(std::move(id)), members(std::move(members)) {}

    // Made fresh when the group forms; never changes.
    const std::string id;
    // The window that formed the group first, then the others in the order
    // they were linked; a window that takes another's place goes last.
    std::vector<AXWindowRef> members;
    // Set while the group is minimised together.
    bool minimized = false;

    // Membership is by Accessibility element.
    bool contains(const AXWindow& window) const {
        return std::any_of(members.begin(), members.end(),
                           [&](const AXWindowRef& m) { return m->sameElement(window); });
    }
};

using SnapGroupRef = std::shared_ptr<SnapGroup>;

} // namespace halvorin
