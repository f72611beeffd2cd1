// Snap groups: forming them from landed windows, testing that they still
// hold together, replacing a member, and watching members.
#include "engine/SnapGroups.h"

#include "core/LinkedEdges.h"
#include "engine/Display.h"
#include "engine/PairMemory.h"
#include "engine/Prefs.h"
#include "engine/SharedInstance.h"
#include "engine/Uuid.h"
#include "engine/WindowManager.h"
#include "platform/Platform.h"

#include <algorithm>
#include <set>
#include <unordered_map>

namespace halvorin {

namespace {

bool groupsOn() { return platform::defaults().boolForKey(Prefs::key::kSnapGroups); }

double linkTolerance() { return WindowManager::gap() + SnapGroups::kLinkSlack; }

bool linked(const Rect& a, const Rect& b, double tolerance) { return !LinkedEdges::between(a, b, tolerance).isEmpty(); }

// A visible window that may join the group forming around the placed one.
struct Candidate {
    AXWindowRef window;
    std::uint32_t number;
    Rect frame;
};

} // namespace

SnapGroups& SnapGroups::shared() { return SharedInstance<SnapGroups>::get(); }

SnapGroups::SnapGroups() : m_self(this) {}

double SnapGroups::overlapFraction(const Rect& first, const Rect& second) {
    // On the standardised rectangles, as every rectangle measure is; done
    // by hand, as formation and the intactness test ask it for every pair.
    const Rect a = first.standardized(), b = second.standardized();
    const double aw = a.size.width, ah = a.size.height, bw = b.size.width, bh = b.size.height;
    if (!(aw > 0 && ah > 0 && bw > 0 && bh > 0)) return 0;
    const double w = std::min(a.origin.x + aw, b.origin.x + bw) - std::max(a.origin.x, b.origin.x);
    const double h = std::min(a.origin.y + ah, b.origin.y + bh) - std::max(a.origin.y, b.origin.y);
    if (!(w > 0 && h > 0)) return 0;
    return w * h / std::min(aw * ah, bw * bh);
}

void SnapGroups::autoGroup(const AXWindowRef& placed) {
    if (!placed || !groupsOn()) return;
    auto anchor = placed->readFrame();
    if (!anchor) return;

    // Every visible window's frame, read once, by window number.
    const auto visible = AXWindow::allVisible();
    std::vector<std::optional<std::uint32_t>> numbers;
    std::unordered_map<std::uint32_t, Rect> frames;
    numbers.reserve(visible.size());
    for (const auto& window : visible) {
        auto number = window->windowNumber();
        numbers.push_back(number);
        if (!number) continue;
        if (auto frame = window->readFrame()) frames.emplace(*number, *frame);
    }
    auto frameOf = [&](std::size_t i) -> const Rect* {
        if (!numbers[i]) return nullptr;
        auto it = frames.find(*numbers[i]);
        return it == frames.end() ? nullptr : &it->second;
    };

    // Candidates, front to back: on the placed window's display, not
    // overlapping it, and not hidden behind a window in front of them. Two
    // displays side by side put windows edge to edge across their border,
    // but such a pair is no tile: moved to the next display as a group, the
    // partner would be carried relative to the wrong display.
    const auto display = Display::bestForAX(*anchor);
    std::vector<Candidate> candidates;
    for (std::size_t i = 0; i < visible.size(); ++i) {
        const Rect* frame = frameOf(i);
        if (!frame || visible[i]->sameElement(*placed)) continue;
        if (overlapFraction(*frame, *anchor) > kOverlapLimit) continue;
        if (Display::bestForAX(*frame) != display) continue;
        bool covered = false;
        for (std::size_t j = 0; j < i && !covered; ++j) {
            const Rect* front = frameOf(j);
            covered = front && !visible[j]->sameElement(*placed) && overlapFraction(*frame, *front) > kCoverLimit;
        }
        if (!covered) candidates.push_back({visible[i], *numbers[i], *frame});
    }

    // Follow the links from the placed window, depth first. A candidate
    // that overlaps a member never joins; that is noted as each member
    // joins rather than tested again for every link.
    const double tolerance = linkTolerance();
    std::vector<AXWindowRef> members{placed};
    std::vector<bool> joined(candidates.size(), false), blocked(candidates.size(), false);
    auto block = [&](const Rect& member) {
        for (std::size_t c = 0; c < candidates.size(); ++c)
            if (overlapFraction(candidates[c].frame, member) > kOverlapLimit) blocked[c] = true;
    };
    auto number = placed->windowNumber();
    if (auto entry = number ? frames.find(*number) : frames.end(); entry != frames.end()) block(entry->second);
    std::vector<AXWindowRef> stack{placed};
    while (!stack.empty()) {
        AXWindowRef v = std::move(stack.back());
        stack.pop_back();
        auto vNumber = v->windowNumber();
        if (!vNumber) continue;
        std::optional<Rect> vFrame;
        if (auto it = frames.find(*vNumber); it != frames.end()) vFrame = it->second;
        else vFrame = v->readFrame();
        if (!vFrame) continue;
        for (std::size_t c = 0; c < candidates.size(); ++c) {
            if (joined[c] || blocked[c] || !linked(*vFrame, candidates[c].frame, tolerance)) continue;
            joined[c] = true;
            members.push_back(candidates[c].window);
            block(candidates[c].frame);
            stack.push_back(candidates[c].window);
        }
    }

    // The new arrangement takes its windows out of older groups.
    for (auto& group : groups)
        std::erase_if(group->members, [&](const AXWindowRef& m) {
            return std::any_of(members.begin(), members.end(),
                               [&](const AXWindowRef& w) { return w->sameElement(*m); });
        });
    removeSmallGroups();
    if (members.size() < 2) return;

    auto group = std::make_shared<SnapGroup>(makeUuid(), members);
    groups.push_back(group);
    for (const auto& member : group->members) watch(member);
    PairMemory::record(group->members);
}

SnapGroupRef SnapGroups::group(const AXWindow& window) const {
    for (const auto& group : groups)
        if (group->contains(window)) return group;
    return nullptr;
}

SnapGroupRef SnapGroups::intactGroup(const AXWindow& window) {
    auto found = group(window);
    if (!found || isIntact(*found)) return found;
    std::erase(groups, found);
    return nullptr;
}

std::vector<SnapGroupRef> SnapGroups::intactGroups() {
    std::erase_if(groups, [this](const SnapGroupRef& group) { return !isIntact(*group); });
    return groups;
}

bool SnapGroups::isIntact(const SnapGroup& group) const {
    const auto& members = group.members;
    std::vector<Rect> frames;
    frames.reserve(members.size());
    for (const auto& member : members) {
        auto frame = member->readFrame();
        if (!frame) return false;
        frames.push_back(*frame);
    }
    if (members.size() < 2) return false;

    if (!group.minimized) {
        for (const auto& member : members)
            if (member->isMinimized()) return false;
        // A member on another virtual desktop is out of the window list. It
        // cannot come forward with its partners without the desktop
        // switching under the user at every click, so the group no longer
        // holds. When the list cannot be had, nothing is concluded from it.
        if (auto list = platform::windowServer().onScreenWindows()) {
            std::set<std::int64_t> shown;
            for (const auto& entry : *list)
                if (entry.number) shown.insert(*entry.number);
            for (const auto& member : members) {
                auto number = member->windowNumber();
                if (number && !shown.count(*number)) return false;
            }
        }
    }

    for (std::size_t i = 0; i < frames.size(); ++i)
        for (std::size_t j = i + 1; j < frames.size(); ++j)
            if (overlapFraction(frames[i], frames[j]) > kOverlapLimit) return false;

    const double tolerance = linkTolerance();
    std::vector<bool> reached(frames.size(), false);
    std::vector<std::size_t> pending{0};
    reached[0] = true;
    while (!pending.empty()) {
        std::size_t at = pending.back();
        pending.pop_back();
        for (std::size_t k = 0; k < frames.size(); ++k) {
            if (reached[k] || !linked(frames[at], frames[k], tolerance)) continue;
            reached[k] = true;
            pending.push_back(k);
        }
    }
    return std::all_of(reached.begin(), reached.end(), [](bool r) { return r; });
}

bool SnapGroups::isGrouped(std::uint32_t windowNumber) const {
    if (windowNumber == 0) return false;
    for (const auto& group : groups)
        for (const auto& member : group->members)
            if (member->windowNumber() == windowNumber) return true;
    return false;
}

void SnapGroups::replace(const AXWindowRef& old, const AXWindowRef& with) {
    if (!old || !with) return;
    auto found = group(*old);
    if (!found) return;
    std::erase_if(found->members, [&](const AXWindowRef& m) { return m->sameElement(*old) || m->sameElement(*with); });
    found->members.push_back(with);
    watch(with);
    PairMemory::record(found->members);
}

void SnapGroups::watch(const AXWindowRef& window) {
    const std::int32_t pid = window->pid();
    auto it = m_observers.find(pid);
    if (it == m_observers.end()) {
        auto weak = m_self.handle();
        auto observer = platform::accessibility().createObserver(
            pid, [weak](const platform::AXElement& element, const std::string& notification) {
                if (auto* self = weak.lock()) self->axEvent(element, notification);
            });
        // Without an observer the window still groups; only its minimise,
        // restore and close go unheard.
        if (!observer) return;
        it = m_observers.emplace(pid, std::move(observer)).first;
    }
    namespace ax = platform::ax;
    // Registering a window twice is harmless; results say nothing useful.
    for (auto name : {ax::kWindowMiniaturized, ax::kWindowDeminiaturized, ax::kUIElementDestroyed})
        it->second->addNotification(window->element(), name);
}

std::vector<std::int32_t> SnapGroups::observedProcesses() const {
    std::vector<std::int32_t> out;
    for (const auto& [pid, observer] : m_observers) out.push_back(pid);
    return out;
}

void SnapGroups::removeSmallGroups() {
    std::erase_if(groups, [](const SnapGroupRef& group) { return group->members.size() < 2; });
}

} // namespace halvorin
