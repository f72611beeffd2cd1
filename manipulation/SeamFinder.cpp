// The seam search over the snap groups' frames, with its short-lived cache.
#include "manipulation/SeamFinder.h"

#include "core/LinkedEdges.h"
#include "engine/SnapGroups.h"
#include "engine/WindowManager.h"

#include <algorithm>
#include <cmath>

namespace halvorin {

std::optional<SeamFinder::Border> SeamFinder::near(Point p, double now) {
    if (now - m_cacheTime >= kCacheLifetime) m_cachedFrames.clear();
    auto b = borderNear(p, now - m_cacheTime < kCacheLifetime);
    if (now - m_cacheTime >= kCacheLifetime) m_cacheTime = now;
    return b;
}

std::vector<SeamFinder::Member> SeamFinder::framesOf(const SnapGroup& group, bool cacheFresh) {
    std::vector<Member> members;
    for (const AXWindowRef& window : group.members) {
        // The number is the cache key, so a window without one, or with 0, takes no part in the
        // search.
        if (!window) continue;
        const auto number = window->windowNumber();
        if (!number || *number == 0) continue;
        if (cacheFresh) {
            if (auto it = m_cachedFrames.find(*number); it != m_cachedFrames.end()) {
                members.push_back({window, it->second});
                continue;
            }
        }
        // Reached on a miss even while the cache is fresh, since an earlier search may have
        // returned before coming to this group.
        if (auto frame = window->readFrame()) {
            m_cachedFrames[*number] = *frame;
            members.push_back({window, *frame});
        } else {
            m_cachedFrames.erase(*number);
        }
    }
    return members;
}

// With a spanning x 0 to 500 and b 510 to 1000, the seam is at x = 505 and catches pointers from
// 495 to 515. Its span is the overlap: y 0 to 800 against 300 to 1000 gives 300 to 800. Without an
// overlap start exceeds end, so no point matches.
std::optional<SeamFinder::Border> SeamFinder::seamBetween(const Member& a, const Member& b, Point p, double tolerance) {
    const LinkedEdges e = LinkedEdges::between(a.frame, b.frame, tolerance);
    if (e.contains(LinkedEdges::right)) {
        const double x = (a.frame.maxX() + b.frame.minX()) / 2;
        const double start = std::max(a.frame.minY(), b.frame.minY());
        const double end = std::min(a.frame.maxY(), b.frame.maxY());
        if (std::abs(p.x - x) <= kSeamReach && start <= p.y && p.y <= end)
            return Border{a.window, b.window, true, x, start, end};
    } else if (e.contains(LinkedEdges::bottom)) {
        const double y = (a.frame.maxY() + b.frame.minY()) / 2;
        const double start = std::max(a.frame.minX(), b.frame.minX());
        const double end = std::min(a.frame.maxX(), b.frame.maxX());
        if (std::abs(p.y - y) <= kSeamReach && start <= p.x && p.x <= end)
            return Border{a.window, b.window, false, y, start, end};
    }
    return std::nullopt;
}

std::optional<SeamFinder::Border> SeamFinder::borderNear(Point p, bool cacheFresh) {
    const double tolerance = WindowManager::gap() + kLinkSlack;
    // Only a window's right and bottom neighbours are looked at, so each
    // seam is found once, with the left or upper window first.
    for (const SnapGroupRef& group : SnapGroups::shared().groups) {
        if (!group) continue;
        const std::vector<Member> members = framesOf(*group, cacheFresh);
        // Members come in no spatial order, so every pair is tried both ways round. The first seam
        // within reach wins, even if another lies closer to p.
        for (const Member& a : members)
            for (const Member& b : members) {
                if (a.window->sameElement(*b.window)) continue;
                if (auto seam = seamBetween(a, b, p, tolerance)) return seam;
            }
    }
    return std::nullopt;
}

} // namespace halvorin
