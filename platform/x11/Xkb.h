// xcb's XKB header made usable from C++: one of its fields is named `explicit`.
#pragma once

#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
