// The snap groups: windows that landed edge to edge form a group, which
// comes forward, minimises, restores and changes display as one. Groups
// live in memory only.
#pragma once

#include "core/Rect.h"
#include "core/WeakSelf.h"
#include "engine/AXWindow.h"
#include "engine/SnapGroup.h"
#include "platform/Accessibility.h"
#include "platform/Input.h"
#include "platform/Notifications.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace halvorin {

class SnapGroups {
public:
    // Two rectangles overlap when they share more than this fraction of the
    // smaller one's area.
    static constexpr double kOverlapLimit = 0.02;
    // A window in front covers a candidate beyond this fraction.
    static constexpr double kCoverLimit = 0.1;
    // A member counts as hidden beyond this fraction.
    static constexpr double kHiddenLimit = 0.05;
    // Edges link within the gap plus this many points.
    static constexpr double kLinkSlack = 8;
    // How long group raises and group minimise/restore ignore further
    // events after they act, in seconds.
    static constexpr double kRaiseQuiet = 0.6;
    static constexpr double kMinimizeQuiet = 1.0;
    // How long after an activation or a click the raise looks at the focus.
    static constexpr double kActivationDelay = 0.05;
    static constexpr double kClickDelay = 0.08;

    static SnapGroups& shared();
    SnapGroups();
    SnapGroups(const SnapGroups&) = delete;
    SnapGroups& operator=(const SnapGroups&) = delete;

    // Whether the window picker is open; raises wait while it is. The picker
    // installs this when it is created (until then none is open).
    static void setPickerOpenCheck(std::function<bool()> check);

    // --- Formation and the store.

    // Forms the group of windows edge-linked to `placed`, which has just
    // landed, taking them out of older groups. Nothing with "snapGroups" off.
    void autoGroup(const AXWindowRef& placed);
    // The first group that has the window, intact or not.
    SnapGroupRef group(const AXWindow& window) const;
    // The window's group while it is intact; a group that is not is dropped.
    SnapGroupRef intactGroup(const AXWindow& window);
    // Drops every group that is no longer intact and returns the rest.
    std::vector<SnapGroupRef> intactGroups();
    // Every member readable, more than one, none minimised alone, all on the
    // current desktop, no two overlapping, all linked edge to edge.
    bool isIntact(const SnapGroup& group) const;
    // Whether a member of any group, intact or not, has this window number.
    bool isGrouped(std::uint32_t windowNumber) const;
    // `with` takes `old`'s place in old's group (appended last). The group
    // is kept even when left with one member.
    void replace(const AXWindowRef& old, const AXWindowRef& with);
    // Hears of the window's minimise, restore and destruction from then on.
    void watch(const AXWindowRef& window);

    // The area shared by two rectangles over the smaller one's area; 0 when
    // they do not meet or either is degenerate.
    static double overlapFraction(const Rect& a, const Rect& b);

    // --- Behaviour.

    // Installs the raise triggers (activations, left-button releases); a
    // second start keeps the first one's.
    void start();
    // Removes the triggers and forgets every group and observer.
    void stop();
    bool isRunning() const { return m_activationObserver.has_value(); }
    // Whether no window of another process in front of `window`, other than
    // those in `ignoring`, hides more than 5 % of it. A window missing from
    // the window list counts as hidden; one without a number as uncovered.
    static bool isOnTop(const AXWindow& window, const std::vector<AXWindowRef>& ignoring);
    // A member was minimised, restored or destroyed.
    void axEvent(const platform::AXElement& element, const std::string& notification);

    // The current groups, oldest first.
    std::vector<SnapGroupRef> groups;
    // Raises and group minimise/restore are ignored until this main-queue time.
    double suppressUntil() const { return m_suppressUntil; }
    // The processes that have an observer.
    std::vector<std::int32_t> observedProcesses() const;

private:
    // Raises the partners hidden behind other windows when a member becomes
    // the focused window.
    void focusChanged();
    void removeSmallGroups();

    std::map<std::int32_t, std::unique_ptr<platform::AXObserver>> m_observers;
    double m_suppressUntil = -std::numeric_limits<double>::infinity();
    std::optional<platform::NotificationCenter::Token> m_activationObserver;
    std::optional<platform::NotificationCenter::Token> m_terminationObserver;
    std::optional<platform::MonitorToken> m_clickMonitor;
    // Delayed work and the observers hold this weakly and do nothing once
    // the store is gone.
    WeakSelf<SnapGroups> m_self;
};

} // namespace halvorin
