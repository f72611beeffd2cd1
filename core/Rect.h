// Points, sizes and rectangles of doubles, with Core Graphics arithmetic:
// standardised reads, inset to the null rectangle, outward integral rounding
// and the null intersection. Layout code depends on these exact rules.
#pragma once

#include <iosfwd>

namespace halvorin {

struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    double width = 0;
    double height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(double x, double y, double w, double h) : origin{x, y}, size{w, h} {}
    constexpr Rect(Point o, Size s) : origin(o), size(s) {}

    // The null rectangle: what an empty intersection or an over-inset gives.
    // Its origin is infinite, as in Core Graphics.
    static Rect null();
    static constexpr Rect zero() { return {}; }

    bool isNull() const;
    // True for the null rectangle and for a zero width or height.
    bool isEmpty() const;
    // True when every component and both far edges are finite numbers: the
    // only frames that may be handed to the display server.
    bool isFinite() const;
    // True when any component is NaN.
    bool hasNaN() const;

    // Reads of the standardised rectangle (negative sizes flipped).
    double minX() const;
    double minY() const;
    double maxX() const;
    double maxY() const;
    double midX() const;
    double midY() const;
    double width() const;
    double height() const;

    Rect standardized() const;
    // Each edge moves inwards by (dx, dy); null when a size would go negative.
    Rect insetBy(double dx, double dy) const;
    // Grows outwards to whole numbers: minX/minY down, maxX/maxY up.
    Rect integral() const;
    // Null when the rectangles do not meet (touching edges give a zero-size rectangle).
    Rect intersection(const Rect& other) const;
    bool intersects(const Rect& other) const;
    Rect unionWith(const Rect& other) const;
    Rect offsetBy(double dx, double dy) const;
    // Half-open containment, as CGRectContainsPoint.
    bool contains(Point p) const;

    friend bool operator==(const Rect&, const Rect&) = default;
};

std::ostream& operator<<(std::ostream& os, const Point& p);
std::ostream& operator<<(std::ostream& os, const Size& s);
std::ostream& operator<<(std::ostream& os, const Rect& r);

} // namespace halvorin
