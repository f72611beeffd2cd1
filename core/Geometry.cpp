// Frame arithmetic behind every snap, preview and drag zone; pure and allocation-free, as it runs on each drag event.
#include "core/Geometry.h"

#include <cmath>

#include "core/Arithmetic.h"

namespace halvorin::Geometry {

namespace {

using detail::maxOrNaN;
using detail::minOrNaN;

constexpr double kThird = halfCycle[2];
constexpr double kTwoThirds = halfCycle[1];

// A cell of the inner area by fractions of its size, then inset by half the
// gap: with the area itself inset by half the gap, the outer margin and the
// space between neighbours both come to the full gap.
Rect cell(const Rect& inner, double fx, double fy, double fw, double fh, double halfGap) {
    const double w = inner.width();
    const double h = inner.height();
    const Rect r{inner.minX() + fx * w, inner.minY() + fy * h, fw * w, fh * h};
    return integralFrame(r.insetBy(halfGap, halfGap));
}

struct Fractions {
    double fx, fy, fw, fh;
};

Fractions thirdFractions(WindowAction action, bool columns) {
    double offset = 0;
    double share = kThird;
    switch (action) {
    case WindowAction::firstThird:
        offset = 0;
        share = kThird;
        break;
    case WindowAction::centerThird:
        offset = kThird;
        share = kThird;
        break;
    case WindowAction::lastThird:
        offset = kTwoThirds;
        share = kThird;
        break;
    case WindowAction::firstTwoThirds:
        offset = 0;
        share = kTwoThirds;
        break;
    case WindowAction::lastTwoThirds:
        offset = kThird;
        share = kTwoThirds;
        break;
    default: break;
    }
    if (columns) {
        return {offset, 0, share, 1};
    }
    return {0, offset, 1, share};
}

Rect cycled(bool left, const Rect& inner, const Rect& current, double halfGap) {
    // Built afresh on every call: three small frames on the stack.
    std::array<Rect, halfCycle.size()> candidates{};
    for (std::size_t i = 0; i < halfCycle.size(); ++i) {
        const double f = halfCycle[i];
        candidates[i] = cell(inner, left ? 0 : 1 - f, 0, f, 1, halfGap);
    }
    for (std::size_t k = 0; k < candidates.size(); ++k) {
        if (approxEqual(candidates[k], current, cycleTolerance)) {
            return candidates[(k + 1) % candidates.size()];
        }
    }
    return candidates[0];
}

// Size centred on the area's midpoint, made integral.
Rect centred(const Rect& area, double w, double h) {
    return integralFrame(Rect{area.midX() - w / 2, area.midY() - h / 2, w, h});
}

} // namespace

Rect integralFrame(const Rect& r) {
    const Rect out = r.integral();
    return out.isFinite() ? out : Rect::null();
}

std::optional<Rect> rect(WindowAction action, const Rect& in, const Rect& current, double gap) {
    using enum WindowAction;
    const double halfGap = gap * 0.5;
    const Rect inner = in.insetBy(halfGap, halfGap);

    switch (action) {
    case restore:
    case nextDisplay:
    case previousDisplay: return std::nullopt;
    case almostMaximize: return centred(in, 0.9 * in.width(), 0.9 * in.height());
    case center: return centred(in, minOrNaN(in.width(), current.width()), minOrNaN(in.height(), current.height()));
    case leftHalf: return cycled(true, inner, current, halfGap);
    case rightHalf: return cycled(false, inner, current, halfGap);
    case topHalf: return cell(inner, 0, 0, 1, 0.5, halfGap);
    case bottomHalf: return cell(inner, 0, 0.5, 1, 0.5, halfGap);
    case topLeft: return cell(inner, 0, 0, 0.5, 0.5, halfGap);
    case topRight: return cell(inner, 0.5, 0, 0.5, 0.5, halfGap);
    case bottomLeft: return cell(inner, 0, 0.5, 0.5, 0.5, halfGap);
    case bottomRight: return cell(inner, 0.5, 0.5, 0.5, 0.5, halfGap);
    case maximize: return cell(inner, 0, 0, 1, 1, halfGap);
    case firstThird:
    case centerThird:
    case lastThird:
    case firstTwoThirds:
    case lastTwoThirds: {
        // A square area counts as landscape.
        const bool columns = inner.width() >= inner.height();
        const Fractions f = thirdFractions(action, columns);
        return cell(inner, f.fx, f.fy, f.fw, f.fh, halfGap);
    }
    }
    // A value outside the enumeration names no region.
    return std::nullopt;
}

std::optional<WindowAction> snapZone(Point at, const Rect& screenFrame, double edge) {
    using enum WindowAction;
    // A null or otherwise infinite frame has no edges to be near: without
    // this, every finite point would sit "within e of" an infinite minimum.
    if (!screenFrame.isFinite()) {
        return std::nullopt;
    }
    const double x = at.x;
    const double y = at.y;
    const double minX = screenFrame.minX();
    const double minY = screenFrame.minY();
    const double maxX = screenFrame.maxX();
    const double maxY = screenFrame.maxY();
    // Corner bands: 15 % of the height along the sides, 10 % of the width along top and bottom.
    const double sideBand = 0.15 * screenFrame.height();
    const double endBand = 0.1 * screenFrame.width();

    // The sides are tested first, so a pointer in a corner is decided by the
    // side and its taller band. The far edges start one point further in,
    // since the last pixel column or row is at max - 1.
    if (x <= minX + edge) {
        if (y >= maxY - sideBand) {
            return topLeft;
        }
        if (y <= minY + sideBand) {
            return bottomLeft;
        }
        return leftHalf;
    }
    if (x >= maxX - edge - 1) {
        if (y >= maxY - sideBand) {
            return topRight;
        }
        if (y <= minY + sideBand) {
            return bottomRight;
        }
        return rightHalf;
    }
    if (y >= maxY - edge - 1) {
        if (x <= minX + endBand) {
            return topLeft;
        }
        if (x < maxX - endBand) {
            return maximize;
        }
        return topRight;
    }
    if (y <= minY + edge) {
        if (x <= minX + endBand) {
            return bottomLeft;
        }
        if (x >= maxX - endBand) {
            return bottomRight;
        }
    }
    return std::nullopt;
}

Rect fit(Size size, const Rect& in, const Rect& within) {
    const double w = size.width;
    const double h = size.height;
    double x = in.midX() - w / 2;
    double y = in.midY() - h / 2;
    // max after min: a frame wider than the bounds ends at their near edge.
    x = maxOrNaN(within.minX(), minOrNaN(x, within.maxX() - w));
    y = maxOrNaN(within.minY(), minOrNaN(y, within.maxY() - h));
    return integralFrame(Rect{x, y, w, h});
}

Rect map(const Rect& frame, const Rect& from, const Rect& to) {
    if (frame.hasNaN() || from.hasNaN() || to.hasNaN()) {
        return Rect::null();
    }
    // A source without area (a null source reads as zero-sized) has no scale:
    // the frame goes back as it is, unrounded, if it can be placed at all.
    if (!(from.width() > 0) || !(from.height() > 0)) {
        return frame.isFinite() ? frame : Rect::null();
    }
    const double sx = to.width() / from.width();
    const double sy = to.height() / from.height();
    double x = to.minX() + (frame.minX() - from.minX()) * sx;
    double y = to.minY() + (frame.minY() - from.minY()) * sy;
    const double w = minOrNaN(frame.width() * sx, to.width());
    const double h = minOrNaN(frame.height() * sy, to.height());
    x = maxOrNaN(to.minX(), minOrNaN(x, to.maxX() - w));
    y = maxOrNaN(to.minY(), minOrNaN(y, to.maxY() - h));
    return integralFrame(Rect{x, y, w, h});
}

std::pair<Rect, Rect> split(const Rect& r, double ratio, bool vertical, double gap) {
    const double halfGap = gap * 0.5;
    const Rect inner = r.insetBy(halfGap, halfGap);
    if (vertical) {
        return {cell(inner, 0, 0, ratio, 1, halfGap), cell(inner, ratio, 0, 1 - ratio, 1, halfGap)};
    }
    return {cell(inner, 0, 0, 1, ratio, halfGap), cell(inner, 0, ratio, 1, 1 - ratio, halfGap)};
}

bool approxEqual(const Rect& a, const Rect& b, double tolerance) {
    const auto within = [tolerance](double p, double q) { return std::fabs(p - q) <= tolerance; };
    return within(a.minX(), b.minX()) && within(a.minY(), b.minY()) && within(a.width(), b.width()) &&
           within(a.height(), b.height());
}

} // namespace halvorin::Geometry
