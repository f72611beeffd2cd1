// Shared-edge test and edge following for tiled neighbours; plain arithmetic, run for every window pair on each drag
// event.
#include "core/LinkedEdges.h"

#include <cmath>

#include "core/Arithmetic.h"
#include "core/Geometry.h"

namespace halvorin {

LinkedEdges LinkedEdges::between(const Rect& window, const Rect& neighbor, double tolerance) {
    LinkedEdges edges;
    // A frame with a NaN in it touches nothing; testing it component by
    // component could still set a flag from the components that are numbers.
    if (window.hasNaN() || neighbor.hasNaN()) {
        return edges;
    }
    const auto near = [tolerance](double a, double b) { return std::fabs(a - b) <= tolerance; };

    // Side by side enough to share a vertical edge.
    const double verticalOverlap = detail::minOrNaN(neighbor.maxY(), window.maxY()) -
                                   detail::maxOrNaN(window.minY(), neighbor.minY());
    if (verticalOverlap >= 0.5 * detail::minOrNaN(window.height(), neighbor.height())) {
        if (near(neighbor.minX(), window.maxX())) {
            edges.insert(right);
        }
        if (near(window.minX(), neighbor.maxX())) {
            edges.insert(left);
        }
    }

    const double horizontalOverlap = detail::minOrNaN(neighbor.maxX(), window.maxX()) -
                                     detail::maxOrNaN(window.minX(), neighbor.minX());
    if (horizontalOverlap >= 0.5 * detail::minOrNaN(window.width(), neighbor.width())) {
        if (near(neighbor.minY(), window.maxY())) {
            edges.insert(bottom);
        }
        if (near(window.minY(), neighbor.maxY())) {
            edges.insert(top);
        }
    }
    return edges;
}

Rect LinkedEdges::follow(const Rect& resized, const Rect& resizedStart, const Rect& neighborStart) const {
    double leftEdge = neighborStart.minX();
    double rightEdge = neighborStart.maxX();
    double topEdge = neighborStart.minY();
    double bottomEdge = neighborStart.maxY();

    // Each neighbour edge that touches the window moves by as much as the
    // window edge it touches; the opposite edges stay put.
    if (contains(right)) {
        leftEdge = neighborStart.minX() + (resized.maxX() - resizedStart.maxX());
    }
    if (contains(left)) {
        rightEdge = neighborStart.maxX() + (resized.minX() - resizedStart.minX());
    }
    if (contains(bottom)) {
        topEdge = neighborStart.minY() + (resized.maxY() - resizedStart.maxY());
    }
    if (contains(top)) {
        bottomEdge = neighborStart.maxY() + (resized.minY() - resizedStart.minY());
    }

    // A neighbour squeezed past its far edge keeps one point rather than
    // turning inside out.
    const double width = detail::maxOrNaN(1.0, rightEdge - leftEdge);
    const double height = detail::maxOrNaN(1.0, bottomEdge - topEdge);
    return Geometry::integralFrame(Rect{leftEdge, topEdge, width, height});
}

} // namespace halvorin
