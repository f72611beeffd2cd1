// Where two grouped windows meet: the seam near a point, found from the
// groups' frames, which are read again at most every quarter second.
#pragma once

#include "core/Rect.h"
#include "engine/AXWindow.h"
#include "engine/SnapGroup.h"

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace halvorin {

class SeamFinder {
public:
    // How close the pointer must come to the seam.
    static constexpr double kSeamReach = 10;
    // Two windows are neighbours when their facing edges are within the gap
    // plus this many points.
    static constexpr double kLinkSlack = 8;
    // Window frames read for the search are reused for this long.
    static constexpr double kCacheLifetime = 0.25;

    // One seam in Accessibility coordinates.
    struct Border {
        AXWindowRef first;  // the left window of a vertical seam, the upper of a horizontal one
        AXWindowRef second; // the right or lower window
        bool vertical = true;
        double position = 0; // x of a vertical seam, y of a horizontal one: the gap's midpoint
        double spanStart = 0;
        double spanEnd = 0;
    };

    // The seam of any snap group within reach of p (Accessibility
    // coordinates), the frames from the cache while it is fresh at `now`.
    std::optional<Border> near(Point p, double now);

private:
    // A group member with the frame the search uses.
    struct Member {
        AXWindowRef window;
        Rect frame;
    };

    std::optional<Border> borderNear(Point p, bool cacheFresh);
    // The group's members whose number and frame can be had, in member
    // order, their frames from the cache while it is fresh.
    std::vector<Member> framesOf(const SnapGroup& group, bool cacheFresh);
    // The seam between a and its right or lower neighbour b, when p is near it.
    static std::optional<Border> seamBetween(const Member& a, const Member& b, Point p, double tolerance);

    std::map<std::uint32_t, Rect> m_cachedFrames;
    double m_cacheTime = 0;
};

} // namespace halvorin
