// A picture the picker shows: a window's live preview or an application's icon.
#pragma once

#include "core/Rect.h"

#include <memory>

namespace halvorin {

// Opaque to the picker's logic, which only stores and hands these on. The
// code that captures a window or loads an icon subclasses it with its own
// pixels, and the view that draws it knows that subclass.
class PickerImage {
public:
    virtual ~PickerImage() = default;
    // In points.
    virtual Size size() const = 0;
};

// Null means no image.
using PickerImageRef = std::shared_ptr<const PickerImage>;

} // namespace halvorin
