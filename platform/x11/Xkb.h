// xcb's XKB header made usable from C++: one of its fields is named `explicit`.
#pragma once

// clang warns on any macro named as a keyword; this one is wanted here.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wkeyword-macro"
#endif
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
