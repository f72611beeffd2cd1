// A client's WM_NORMAL_HINTS as the program may use them: every hint that
// makes no sense (increments of zero or less, a minimum above the maximum,
// a zero maximum, a zero or negative aspect, sizes no screen can hold) is
// dropped where the hints are read, so nothing is ever derived from it.
#pragma once

#include <xcb/xcb_icccm.h>

#include <optional>

namespace halvorin::x11 {

// The largest window side the server's coordinates can hold.
inline constexpr int kMaxWindowSide = 32767;

struct SizeHints {
    struct Size {
        int width = 0;
        int height = 0;
        bool operator==(const Size&) const = default;
    };
    struct Aspect {
        int numerator = 0;
        int denominator = 0;
        bool operator==(const Aspect&) const = default;
    };
    std::optional<Size> minimum, maximum, increments, base;
    std::optional<Aspect> minAspect, maxAspect;
    // Some hint was set but made no sense, and was dropped.
    bool absurd = false;
    bool operator==(const SizeHints&) const = default;

    // Resizable neither way: a maximum equal to the minimum.
    bool fixedSize() const { return minimum && maximum && *minimum == *maximum; }
};

SizeHints sanitizeSizeHints(const xcb_size_hints_t& raw);

} // namespace halvorin::x11
