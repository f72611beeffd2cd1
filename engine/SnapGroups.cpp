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

// Every visible window, front to back, with its frame read once, by window
// number: forming a group compares each frame with many others.
struct VisibleFrames {
    std::vector<AXWindowRef> windows;
    std::vector<std::optional<std::uint32_t>> numbers;
    std::unordered_map<std::uint32_t, Rect> frames;

    static VisibleFrames read() {
        VisibleFrames visible;
        visible.windows = AXWindow::allVisible();
        visible.numbers.reserve(visible.windows.size());
        for (const auto& window : visible.windows) {
            auto number = window->windowNumber();
            visible.numbers.push_back(number);
            if (!number) continue;
            if (auto frame = window->readFrame()) visible.frames.emplace(*number, *frame);
        }
        return visible;
    }

    // Null for a window without a number or a frame.
    const Rect* frameOf(std::size_t i) const {
        if (!numbers[i]) return nullptr;
        auto it = frames.find(*numbers[i]);
        return it == frames.end() ? nullptr : &it->second;
    }
};

// Candidates, front to back: on the placed window's display, not
// overlapping it, and not hidden behind a window in front of them. Two
// displays side by side put windows edge to edge across their border, but
// such a pair is no tile: moved to the next display as a group, the partner
// would be carried relative to the wrong display.
std::vector<Candidate> candidatesAround(const AXWindow& placed, const Rect& anchor, const VisibleFrames& visible) {
    const auto display = Display::bestForAX(anchor);
    auto covered = [&](std::size_t i, const Rect& frame) {
        for (std::size_t j = 0; j < i; ++j) {
            const Rect* front = visible.frameOf(j);
            if (front && !visible.windows[j]->sameElement(placed) &&
                SnapGroups::overlapFraction(frame, *front) > SnapGroups::kCoverLimit)
                return true;
        }
        return false;
    };
    std::vector<Candidate> candidates;
    for (std::size_t i = 0; i < visible.windows.size(); ++i) {
        const Rect* frame = visible.frameOf(i);
        if (!frame || visible.windows[i]->sameElement(placed)) continue;
        if (SnapGroups::overlapFraction(*frame, anchor) > SnapGroups::kOverlapLimit) continue;
        if (Display::bestForAX(*frame) != display) continue;
        if (!covered(i, *frame)) candidates.push_back({visible.windows[i], *visible.numbers[i], *frame});
    }
    return candidates;
}

// The placed window and the candidates reached by following links from it,
// depth first. A candidate that overlaps a member never joins; that is
// noted as each member joins rather than tested again for every link.
std::vector<AXWindowRef> linkedFrom(const AXWindowRef& placed, const std::vector<Candidate>& candidates,
                                    const std::unordered_map<std::uint32_t, Rect>& frames) {
    const double tolerance = linkTolerance();
    std::vector<AXWindowRef> members{placed};
    std::vector<bool> joined(candidates.size(), false), blocked(candidates.size(), false);
    auto block = [&](const Rect& member) {
        for (std::size_t c = 0; c < candidates.size(); ++c)
            if (SnapGroups::overlapFraction(candidates[c].frame, member) > SnapGroups::kOverlapLimit) blocked[c] = true;
    };
    auto frameOf = [&](const AXWindow& window) -> std::optional<Rect> {
        auto number = window.windowNumber();
        if (!number) return std::nullopt;
        if (auto it = frames.find(*number); it != frames.end()) return it->second;
        return window.readFrame();
    };
    auto number = placed->windowNumber();
    if (auto entry = number ? frames.find(*number) : frames.end(); entry != frames.end()) block(entry->second);
    std::vector<AXWindowRef> stack{placed};
    while (!stack.empty()) {
        AXWindowRef v = std::move(stack.back());
        stack.pop_back();
        const std::optional<Rect> vFrame = frameOf(*v);
        if (!vFrame) continue;
        for (std::size_t c = 0; c < candidates.size(); ++c) {
            if (joined[c] || blocked[c] || !linked(*vFrame, candidates[c].frame, tolerance)) continue;
            joined[c] = true;
            members.push_back(candidates[c].window);
            block(candidates[c].frame);
            stack.push_back(candidates[c].window);
        }
    }
    return members;
}

// No member minimised, and none on another virtual desktop. A member there
// is out of the window list: it cannot come forward with its partners
// without the desktop switching under the user at every click, so the group
// no longer holds. When the list cannot be had, nothing is concluded from it.
bool allShown(const std::vector<AXWindowRef>& members) {
    for (const auto& member : members)
        if (member->isMinimized()) return false;
    auto list = platform::windowServer().onScreenWindows();
    if (!list) return true;
    std::set<std::int64_t> shown;
    for (const auto& entry : *list)
        if (entry.number) shown.insert(*entry.number);
    return std::all_of(members.begin(), members.end(), [&](const AXWindowRef& member) {
        auto number = member->windowNumber();
        return !number || shown.count(*number) != 0;
    });
}

bool anyOverlaps(const std::vector<Rect>& frames) {
    for (std::size_t i = 0; i < frames.size(); ++i)
        for (std::size_t j = i + 1; j < frames.size(); ++j)
            if (SnapGroups::overlapFraction(frames[i], frames[j]) > SnapGroups::kOverlapLimit) return true;
    return false;
}

// Every frame reached from the first through shared edges.
bool allLinked(const std::vector<Rect>& frames, double tolerance) {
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

    const VisibleFrames visible = VisibleFrames::read();
    const std::vector<Candidate> candidates = candidatesAround(*placed, *anchor, visible);
    const std::vector<AXWindowRef> members = linkedFrom(placed, candidates, visible.frames);

    // The new arrangement takes its windows out of older groups. A window
    // found alone whose group still lies as it was, every member known, is
    // no new arrangement: a landing judged late, once another window covers
    // the pair, finds it so.
    auto liesAsItWas = [&](const SnapGroup& group) {
        return group.contains(*placed) &&
               std::all_of(group.members.begin(), group.members.end(),
                           [](const AXWindowRef& m) { return m->windowNumber().has_value(); }) &&
               isIntact(group);
    };
    for (auto& group : groups) {
        if (members.size() < 2 && liesAsItWas(*group)) continue;
        std::erase_if(group->members, [&](const AXWindowRef& m) {
            return std::any_of(members.begin(), members.end(),
                               [&](const AXWindowRef& w) { return w->sameElement(*m); });
        });
    }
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
    if (!group.minimized && !allShown(members)) return false;
    return !anyOverlaps(frames) && allLinked(frames, linkTolerance());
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
