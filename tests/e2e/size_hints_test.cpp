// The one reading of a client's size hints: what makes sense is kept, what
// does not is dropped and marked absurd.
#include "platform/x11/SizeHints.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace halvorin::x11 {
namespace {

using Size = SizeHints::Size;
using Aspect = SizeHints::Aspect;

// These bits fill the raw flags word. A case combines them to say which hints the client claims to
// have set, apart from the values it gives.
constexpr std::uint32_t kMin = XCB_ICCCM_SIZE_HINT_P_MIN_SIZE;
constexpr std::uint32_t kMax = XCB_ICCCM_SIZE_HINT_P_MAX_SIZE;
constexpr std::uint32_t kInc = XCB_ICCCM_SIZE_HINT_P_RESIZE_INC;
constexpr std::uint32_t kAspect = XCB_ICCCM_SIZE_HINT_P_ASPECT;
constexpr std::uint32_t kBase = XCB_ICCCM_SIZE_HINT_BASE_SIZE;

// The struct starts zeroed and fill runs after the flags are set, so a flagged field that fill
// leaves alone reads as 0. The cases with an empty fill rely on this: kMax alone claims a 0x0
// maximum.
xcb_size_hints_t hints(std::uint32_t flags, const std::function<void(xcb_size_hints_t&)>& fill) {
    xcb_size_hints_t raw{};
    raw.flags = flags;
    fill(raw);
    return raw;
}

TEST(SizeHints, WhatMakesNoSenseIsDroppedAndMarked) {
    struct Case {
        const char* name;
        xcb_size_hints_t raw;
        // Filled by position: minimum, maximum, increment, base, minimum aspect, maximum aspect,
        // then the absurd mark. An empty pair of braces expects that hint to be absent.
        SizeHints expected;
    };
    // Hints are dropped one by one: a 70000 maximum goes while the 10x10 minimum beside it stays.
    // Two that contradict each other both go: 900x100 against 400x400 fails on width alone, yet
    // neither is kept. A 0x0 minimum is kept, a 0x0 maximum is not.
    const std::vector<Case> cases = {
        {"none", hints(0, [](auto&) {}), {}},
        {"a fixed size",
         hints(kMin | kMax, [](auto& h) { h.min_width = h.max_width = 300, h.min_height = h.max_height = 200; }),
         {Size{300, 200}, Size{300, 200}, {}, {}, {}, {}, false}},
        {"terminal cells",
         hints(kMin | kInc | kBase,
               [](auto& h) {
                   // The minimum is the base plus one increment: 4 + 6 = 10 wide and 4 + 13 = 17
                   // high.
                   h.min_width = 10, h.min_height = 17, h.width_inc = 6, h.height_inc = 13, h.base_width = 4,
                   h.base_height = 4;
               }),
         {Size{10, 17}, {}, Size{6, 13}, Size{4, 4}, {}, {}, false}},
        {"flags without values are no hints", hints(kMax, [](auto&) {}), {{}, {}, {}, {}, {}, {}, true}},
        {"negative increments beside a 0x0 minimum and maximum and a zero aspect",
         hints(kMin | kMax | kInc | kAspect, [](auto& h) { h.width_inc = h.height_inc = -7; }),
         {Size{0, 0}, {}, {}, {}, {}, {}, true}},
        {"zero increments", hints(kInc, [](auto&) {}), {{}, {}, {}, {}, {}, {}, true}},
        {"a minimum above the maximum",
         hints(kMin | kMax,
               [](auto& h) { h.min_width = 900, h.min_height = 100, h.max_width = 400, h.max_height = 400; }),
         {{}, {}, {}, {}, {}, {}, true}},
        {"sides no screen holds",
         hints(kMin | kMax, [](auto& h) { h.min_width = h.min_height = 10, h.max_width = h.max_height = 70000; }),
         {Size{10, 10}, {}, {}, {}, {}, {}, true}},
        {"a negative minimum",
         hints(kMin, [](auto& h) { h.min_width = -5, h.min_height = 5; }),
         {{}, {}, {}, {}, {}, {}, true}},
        {"a sound aspect",
         hints(
             kAspect,
             [](auto& h) { h.min_aspect_num = 4, h.min_aspect_den = 3, h.max_aspect_num = 16, h.max_aspect_den = 9; }),
         {{}, {}, {}, {}, Aspect{4, 3}, Aspect{16, 9}, false}},
        {"a negative aspect",
         hints(
             kAspect,
             [](auto& h) { h.min_aspect_num = -1, h.min_aspect_den = 1, h.max_aspect_num = 2, h.max_aspect_den = 1; }),
         {{}, {}, {}, {}, {}, {}, true}},
        {"a minimum aspect above the maximum",
         hints(kAspect,
               [](auto& h) { h.min_aspect_num = 3, h.min_aspect_den = 1, h.max_aspect_num = 1, h.max_aspect_den = 1; }),
         {{}, {}, {}, {}, {}, {}, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SizeHints got = sanitizeSizeHints(c.raw);
        EXPECT_EQ(got, c.expected);
        // Tied to the case's name, so renaming that case means changing this string too. The
        // std::string makes the comparison one of text, not of pointers.
        EXPECT_EQ(got.fixedSize(), std::string(c.name) == "a fixed size");
    }
}

} // namespace
} // namespace halvorin::x11
