// Core Graphics rectangle arithmetic on doubles, which every layout function builds on.
#include "core/Rect.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <ostream>

namespace halvorin {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Shortest text that reads back as the same double, so a printed frame shows
// the 0.30000000000000004 that decided an outward rounding.
void writeNumber(std::ostream& os, double v) {
    std::array<char, 32> buf{};
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), v);
    os.write(buf.data(), res.ptr - buf.data());
}

} // namespace

Rect Rect::null() { return {kInfinity, kInfinity, 0, 0}; }

bool Rect::isNull() const { return origin.x == kInfinity || origin.y == kInfinity; }

bool Rect::isEmpty() const { return isNull() || size.width == 0 || size.height == 0; }

bool Rect::isFinite() const {
    return std::isfinite(origin.x) && std::isfinite(origin.y) && std::isfinite(size.width) &&
           std::isfinite(size.height) && std::isfinite(origin.x + size.width) && std::isfinite(origin.y + size.height);
}

bool Rect::hasNaN() const {
    return std::isnan(origin.x) || std::isnan(origin.y) || std::isnan(size.width) || std::isnan(size.height);
}

Rect Rect::standardized() const {
    if (isNull()) {
        return null();
    }
    Rect r = *this;
    if (r.size.width < 0) {
        r.origin.x += r.size.width;
        r.size.width = -r.size.width;
    }
    if (r.size.height < 0) {
        r.origin.y += r.size.height;
        r.size.height = -r.size.height;
    }
    return r;
}

double Rect::minX() const { return standardized().origin.x; }
double Rect::minY() const { return standardized().origin.y; }
double Rect::width() const { return standardized().size.width; }
double Rect::height() const { return standardized().size.height; }

double Rect::maxX() const {
    const Rect r = standardized();
    return r.origin.x + r.size.width;
}

double Rect::maxY() const {
    const Rect r = standardized();
    return r.origin.y + r.size.height;
}

double Rect::midX() const {
    const Rect r = standardized();
    return r.origin.x + r.size.width / 2;
}

double Rect::midY() const {
    const Rect r = standardized();
    return r.origin.y + r.size.height / 2;
}

Rect Rect::insetBy(double dx, double dy) const {
    if (isNull()) {
        return null();
    }
    Rect r = standardized();
    r.origin.x += dx;
    r.origin.y += dy;
    r.size.width -= 2 * dx;
    r.size.height -= 2 * dy;
    // Written as "not >= 0" so that a NaN inset also ends in the null
    // rectangle instead of a frame nobody can place.
    if (!(r.size.width >= 0) || !(r.size.height >= 0)) {
        return null();
    }
    return r;
}

Rect Rect::integral() const {
    if (isNull()) {
        return null();
    }
    const Rect r = standardized();
    // floor/ceil keep infinities and NaN as they are; nothing here converts
    // to an integer type, so no input can overflow.
    const double x0 = std::floor(r.origin.x);
    const double y0 = std::floor(r.origin.y);
    const double x1 = std::ceil(r.origin.x + r.size.width);
    const double y1 = std::ceil(r.origin.y + r.size.height);
    return {x0, y0, x1 - x0, y1 - y0};
}

Rect Rect::intersection(const Rect& other) const {
    // std::min and std::max drop a NaN when it is the second argument, so the
    // answer would depend on the order of the operands; a NaN never meets anything.
    if (isNull() || other.isNull() || hasNaN() || other.hasNaN()) {
        return null();
    }
    const Rect a = standardized();
    const Rect b = other.standardized();
    const double x0 = std::max(a.origin.x, b.origin.x);
    const double y0 = std::max(a.origin.y, b.origin.y);
    const double x1 = std::min(a.origin.x + a.size.width, b.origin.x + b.size.width);
    const double y1 = std::min(a.origin.y + a.size.height, b.origin.y + b.size.height);
    // Touching edges (x1 == x0) still meet and give a zero-size rectangle.
    if (!(x0 <= x1) || !(y0 <= y1)) {
        return null();
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

bool Rect::intersects(const Rect& other) const { return !intersection(other).isNull(); }

Rect Rect::unionWith(const Rect& other) const {
    if (isNull()) {
        return other.standardized();
    }
    if (other.isNull()) {
        return standardized();
    }
    const Rect a = standardized();
    const Rect b = other.standardized();
    const double x0 = std::min(a.origin.x, b.origin.x);
    const double y0 = std::min(a.origin.y, b.origin.y);
    const double x1 = std::max(a.origin.x + a.size.width, b.origin.x + b.size.width);
    const double y1 = std::max(a.origin.y + a.size.height, b.origin.y + b.size.height);
    return {x0, y0, x1 - x0, y1 - y0};
}

Rect Rect::offsetBy(double dx, double dy) const {
    if (isNull()) {
        return null();
    }
    Rect r = standardized();
    r.origin.x += dx;
    r.origin.y += dy;
    return r;
}

bool Rect::contains(Point p) const {
    if (isNull()) {
        return false;
    }
    const Rect r = standardized();
    return p.x >= r.origin.x && p.x < r.origin.x + r.size.width && p.y >= r.origin.y &&
           p.y < r.origin.y + r.size.height;
}

std::ostream& operator<<(std::ostream& os, const Point& p) {
    os << '(';
    writeNumber(os, p.x);
    os << ", ";
    writeNumber(os, p.y);
    return os << ')';
}

std::ostream& operator<<(std::ostream& os, const Size& s) {
    os << '(';
    writeNumber(os, s.width);
    os << ", ";
    writeNumber(os, s.height);
    return os << ')';
}

std::ostream& operator<<(std::ostream& os, const Rect& r) {
    os << '(';
    writeNumber(os, r.origin.x);
    os << ", ";
    writeNumber(os, r.origin.y);
    os << ", ";
    writeNumber(os, r.size.width);
    os << ", ";
    writeNumber(os, r.size.height);
    return os << ')';
}

} // namespace halvorin
