// Display coordinate functions: converting between AppKit (y up) and
// Accessibility (y down) coordinates, and finding the display of a window or
// of a point.
#pragma once

#include "core/Rect.h"
#include "platform/Screens.h"

#include <optional>

namespace halvorin::Display {

// (minX, H0 − maxY, width, height), H0 being the primary display's height
// (0 without displays). Its own inverse.
Rect flip(const Rect& r);

// The display whose full frame overlaps an Accessibility rectangle most;
// ties go to the earlier display; with no overlap, the main display.
std::optional<platform::Screen> bestForAX(const Rect& axRect);

// The first display whose full frame contains an AppKit point, edges included.
std::optional<platform::Screen> containingCocoaPoint(Point p);

// A display's visible frame in Accessibility coordinates.
Rect visibleFrameAX(const platform::Screen& screen);

// How many of the screen's pixels one point of an overlay's content takes
// on `display`: its scale, or 1 where it has none that makes sense.
double pointScale(const platform::Screen& display);
// The same on the display that holds the centre of an Accessibility
// rectangle (the main display when none does): an overlay sized in points
// takes this many pixels for each where it shows.
double pointScaleAt(const Rect& axRect);

} // namespace halvorin::Display
