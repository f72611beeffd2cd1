// Snap groups acting as units: partners come forward when a member is
// activated or clicked, minimise and restore together, and a closed member
// leaves its group.
#include "engine/Prefs.h"
#include "engine/SnapGroups.h"
#include "platform/Platform.h"

#include <algorithm>
#include <charconv>
#include <set>

namespace halvorin {

namespace {

std::function<bool()>& pickerOpenCheck() {
    static std::function<bool()> check;
    return check;
}

double now() { return platform::mainQueue().now(); }

// Minimises every member but the one the user minimised.
void minimizePartners(const std::vector<AXWindowRef>& members, const platform::AXElement& element) {
    auto& accessibility = platform::accessibility();
    for (const auto& member : members)
        if (!(member->element() == element))
            accessibility.setAttributeValue(member->element(), platform::ax::kMinimized, platform::AXValue(true));
}

// Restores every partner that is still minimised and answers the member the
// user restored, so that it can come to the front of them.
AXWindowRef restorePartners(const std::vector<AXWindowRef>& members, const platform::AXElement& element) {
    namespace ax = platform::ax;
    auto& accessibility = platform::accessibility();
    AXWindowRef restored;
    for (const auto& member : members) {
        if (member->element() == element) {
            if (!restored) restored = member;
            continue;
        }
        platform::AXValue value;
        if (accessibility.copyAttributeValue(member->element(), ax::kMinimized, value) != platform::AXError::success)
            continue;
        if (const bool* minimized = std::get_if<bool>(&value); minimized && *minimized)
            accessibility.setAttributeValue(member->element(), ax::kMinimized, platform::AXValue(false));
    }
    return restored;
}

} // namespace

void SnapGroups::setPickerOpenCheck(std::function<bool()> check) { pickerOpenCheck() = std::move(check); }

void SnapGroups::start() {
    if (m_activationObserver) return;
    auto weak = m_self.handle();
    auto later = [weak](double delay) {
        platform::mainQueue().after(delay, [weak] {
            if (auto* self = weak.lock()) self->focusChanged();
        });
    };
    m_activationObserver = platform::current().workspaceCenter().addObserver(
        platform::notification::kDidActivateApplication,
        [later](const platform::UserInfo&) { later(kActivationDelay); });
    // A process that ended has nothing left to tell: its observer goes.
    m_terminationObserver = platform::current().workspaceCenter().addObserver(
        platform::notification::kDidTerminateApplication, [weak](const platform::UserInfo& info) {
            auto* self = weak.lock();
            auto pid = info.find("pid");
            if (!self || pid == info.end()) return;
            std::int32_t value = 0;
            const std::string& text = pid->second;
            auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
            if (error == std::errc() && end == text.data() + text.size()) self->m_observers.erase(value);
        });
    // Only button releases: a click into a window of the application that
    // is already active activates nothing, yet may uncover its partners.
    m_clickMonitor = platform::current().input().addGlobalMonitor(
        platform::maskOf(platform::EventType::leftMouseUp),
        [later](const platform::InputEvent&) { later(kClickDelay); });
}

void SnapGroups::stop() {
    if (m_activationObserver) platform::current().workspaceCenter().removeObserver(*m_activationObserver);
    if (m_terminationObserver) platform::current().workspaceCenter().removeObserver(*m_terminationObserver);
    m_terminationObserver.reset();
    if (m_clickMonitor) platform::current().input().removeMonitor(*m_clickMonitor);
    m_activationObserver.reset();
    m_clickMonitor.reset();
    groups.clear();
    m_observers.clear();
}

void SnapGroups::focusChanged() {
    if (!platform::defaults().boolForKey(Prefs::key::kSnapGroups) || groups.empty()) return;
    if (now() <= m_suppressUntil) return;
    if (const auto& pickerOpen = pickerOpenCheck(); pickerOpen && pickerOpen()) return;
    auto focused = AXWindow::focused();
    if (!focused) return;
    auto group = intactGroup(*focused);
    if (!group) return;

    std::vector<AXWindowRef> hidden;
    for (const auto& member : group->members)
        if (!member->sameElement(*focused) && !isOnTop(*member, group->members)) hidden.push_back(member);
    if (hidden.empty()) return;

    // The raises activate the partners' applications; those activations
    // arrive while this quiet period runs and are ignored.
    m_suppressUntil = now() + kRaiseQuiet;
    for (const auto& member : hidden) member->bringToFront();
    // Last, so the window the user chose ends up in front and focused.
    focused->bringToFront();
}

bool SnapGroups::isOnTop(const AXWindow& window, const std::vector<AXWindowRef>& ignoring) {
    auto number = window.windowNumber();
    if (!number) return true;
    std::set<std::int64_t> ignored;
    for (const auto& w : ignoring)
        if (auto n = w->windowNumber()) ignored.insert(*n);
    const std::int32_t own = platform::workspace().ownPid();

    auto list = platform::windowServer().onScreenWindows().value_or(std::vector<platform::WindowInfo>{});
    std::vector<Rect> covering;
    for (const auto& entry : list) {
        if (entry.layer != platform::layer::kNormal || !entry.number || !entry.bounds) continue;
        if (*entry.number == *number) {
            return std::none_of(covering.begin(), covering.end(),
                                [&](const Rect& c) { return overlapFraction(*entry.bounds, c) > kHiddenLimit; });
        }
        if (ignored.count(*entry.number) || entry.ownerPid == own) continue;
        covering.push_back(*entry.bounds);
    }
    return false;
}

void SnapGroups::axEvent(const platform::AXElement& element, const std::string& notification) {
    namespace ax = platform::ax;
    auto found = std::find_if(groups.begin(), groups.end(), [&](const SnapGroupRef& group) {
        return std::any_of(group->members.begin(), group->members.end(),
                           [&](const AXWindowRef& m) { return m->element() == element; });
    });
    if (found == groups.end()) return;
    // Held: a partner's own notification may end the group meanwhile.
    const SnapGroupRef group = *found;

    if (notification == ax::kUIElementDestroyed) {
        std::erase_if(group->members, [&](const AXWindowRef& m) { return m->element() == element; });
        removeSmallGroups();
        return;
    }
    if (notification == ax::kWindowMiniaturized) {
        if (group->minimized || now() <= m_suppressUntil) return;
        group->minimized = true;
        // The partners' own minimise notifications follow; the flag and this
        // quiet period make them no-ops.
        m_suppressUntil = now() + kMinimizeQuiet;
        minimizePartners(group->members, element);
        return;
    }
    if (notification == ax::kWindowDeminiaturized) {
        if (!group->minimized || now() <= m_suppressUntil) return;
        group->minimized = false;
        m_suppressUntil = now() + kMinimizeQuiet;
        if (AXWindowRef restored = restorePartners(group->members, element)) restored->bringToFront();
    }
}

} // namespace halvorin
