// Keeping only the size hints that make sense.
#include "platform/x11/SizeHints.h"

#include <cstdint>

namespace halvorin::x11 {

namespace {

bool inRange(int value, int least) { return value >= least && value <= kMaxWindowSide; }

// A pair of sides, when flagged, both within [least, kMaxWindowSide];
// a flagged pair outside that is absurd.
std::optional<SizeHints::Size> sides(const xcb_size_hints_t& raw, std::uint32_t flag, int width, int height, int least,
                                     bool& absurd) {
    if (!(raw.flags & flag)) return std::nullopt;
    if (inRange(width, least) && inRange(height, least)) return SizeHints::Size{width, height};
    absurd = true;
    return std::nullopt;
}

} // namespace

SizeHints sanitizeSizeHints(const xcb_size_hints_t& raw) {
    SizeHints hints;
    bool& absurd = hints.absurd;
    hints.minimum = sides(raw, XCB_ICCCM_SIZE_HINT_P_MIN_SIZE, raw.min_width, raw.min_height, 0, absurd);
    // A maximum of zero (or less) limits nothing a window could be.
    hints.maximum = sides(raw, XCB_ICCCM_SIZE_HINT_P_MAX_SIZE, raw.max_width, raw.max_height, 1, absurd);
    hints.increments = sides(raw, XCB_ICCCM_SIZE_HINT_P_RESIZE_INC, raw.width_inc, raw.height_inc, 1, absurd);
    hints.base = sides(raw, XCB_ICCCM_SIZE_HINT_BASE_SIZE, raw.base_width, raw.base_height, 0, absurd);
    if (hints.minimum && hints.maximum &&
        (hints.minimum->width > hints.maximum->width || hints.minimum->height > hints.maximum->height)) {
        // Which of the two is wrong cannot be told: neither binds.
        hints.minimum.reset();
        hints.maximum.reset();
        absurd = true;
    }
    if (raw.flags & XCB_ICCCM_SIZE_HINT_P_ASPECT) {
        const bool positive = raw.min_aspect_num > 0 && raw.min_aspect_den > 0 && raw.max_aspect_num > 0 &&
                              raw.max_aspect_den > 0;
        // min ≤ max, compared without dividing.
        if (positive && static_cast<long long>(raw.min_aspect_num) * raw.max_aspect_den <=
                            static_cast<long long>(raw.max_aspect_num) * raw.min_aspect_den) {
            hints.minAspect = SizeHints::Aspect{raw.min_aspect_num, raw.min_aspect_den};
            hints.maxAspect = SizeHints::Aspect{raw.max_aspect_num, raw.max_aspect_den};
        } else {
            absurd = true;
        }
    }
    return hints;
}

} // namespace halvorin::x11
