// Which edges of a window a neighbour lies against, and how that neighbour follows when the window is resized.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "core/Rect.h"

namespace halvorin {

// A set of edge flags of one window (top-left origin, y down). The empty set
// means the two frames share no edge.
struct LinkedEdges {
    std::int64_t rawValue = 0;

    // The neighbour lies against the window's right, left, bottom or top edge.
    static const LinkedEdges right;
    static const LinkedEdges left;
    static const LinkedEdges bottom;
    static const LinkedEdges top;

    constexpr LinkedEdges() = default;
    constexpr explicit LinkedEdges(std::int64_t raw) : rawValue(raw) {}
    constexpr LinkedEdges(std::initializer_list<LinkedEdges> members) {
        for (const LinkedEdges m : members) {
            rawValue |= m.rawValue;
        }
    }

    // True when every flag of `other` is in this set.
    constexpr bool contains(LinkedEdges other) const { return (rawValue & other.rawValue) == other.rawValue; }
    constexpr void insert(LinkedEdges other) { rawValue |= other.rawValue; }
    constexpr void remove(LinkedEdges other) { rawValue &= ~other.rawValue; }
    constexpr bool isEmpty() const { return rawValue == 0; }

    friend constexpr LinkedEdges operator|(LinkedEdges a, LinkedEdges b) {
        return LinkedEdges(a.rawValue | b.rawValue);
    }
    friend constexpr LinkedEdges operator&(LinkedEdges a, LinkedEdges b) {
        return LinkedEdges(a.rawValue & b.rawValue);
    }
    friend constexpr bool operator==(LinkedEdges, LinkedEdges) = default;

    // The edges of `window` that `neighbor` lies against. An edge counts when
    // the frames overlap along it by at least half the smaller frame's extent
    // and the neighbour's facing edge is within `tolerance` points of it, on
    // either side (a small overlap or a small gap both count).
    static LinkedEdges between(const Rect& window, const Rect& neighbor, double tolerance);

    // The neighbour's frame after the window went from `resizedStart` to
    // `resized`: each linked edge of the neighbour moves with the window's
    // edge it lies against, its far edges stay, its size stays at least one
    // point, and the result is integral.
    Rect follow(const Rect& resized, const Rect& resizedStart, const Rect& neighborStart) const;
};

inline constexpr LinkedEdges LinkedEdges::right(std::int64_t{1});
inline constexpr LinkedEdges LinkedEdges::left(std::int64_t{2});
inline constexpr LinkedEdges LinkedEdges::bottom(std::int64_t{4});
inline constexpr LinkedEdges LinkedEdges::top(std::int64_t{8});

} // namespace halvorin
