// Snap groups of windows tiled edge to edge. STAND-IN: groups are whatever
// a caller (a test) put into `groups`; nothing forms them automatically yet.
// The real group formation and behaviour replace this file.
#pragma once

#include "engine/AXWindow.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace halvorin {

struct SnapGroup {
    std::uint64_t id = 0;
    std::vector<AXWindowRef> members;
    bool minimized = false;
};

class SnapGroups {
public:
    static SnapGroups& shared();

    void start() { m_running = true; }
    void stop() { m_running = false; }
    bool isRunning() const { return m_running; }

    bool isGrouped(const AXWindow& window) const { return intactGroup(window).has_value(); }
    std::optional<SnapGroup> intactGroup(const AXWindow& window) const;
    // Drops the groups that are no longer intact and returns the rest.
    std::vector<SnapGroup> intactGroups() { return groups; }
    void replace(const AXWindowRef& old, const AXWindowRef& with);
    // Called for every window that lands after a move made with regrouping.
    void autoGroup(const AXWindowRef& around) { autoGroupCalls.push_back(around); }

    std::vector<SnapGroup> groups;
    std::vector<AXWindowRef> autoGroupCalls;

private:
    bool m_running = false;
};

} // namespace halvorin
