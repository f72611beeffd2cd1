// Element handles and the size rules of simulated windows.
#include "platform/sim/SimModel.h"

#include <algorithm>
#include <cmath>

namespace halvorin::sim {

namespace {
double acceptedLength(double requested, double minimum, double maximum, double increment) {
    // A maximum below the minimum loses: the window never goes under its minimum.
    double length = std::max(minimum, std::min(requested, maximum));
    if (increment > 0 && length > minimum) length = minimum + std::floor((length - minimum) / increment) * increment;
    return length;
}
} // namespace

platform::AXElement Application::element() const { return {platform::AXElement::Kind::application, info.pid, 0, 0}; }

platform::AXElement Window::element() const { return {platform::AXElement::Kind::window, pid, id, 0}; }

Size Window::acceptedSize(Size requested) const {
    return {acceptedLength(requested.width, minSize.width, maxSize.width, resizeIncrements.width),
            acceptedLength(requested.height, minSize.height, maxSize.height, resizeIncrements.height)};
}

platform::AXElement UIElement::element() const { return {platform::AXElement::Kind::other, pid, id, 0}; }

} // namespace halvorin::sim
