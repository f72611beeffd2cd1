// The fixed multi-window layouts offered on the layout bar, and how one is laid out in a display area.
#pragma once

#include <string>
#include <vector>

#include "core/Rect.h"

namespace halvorin {

struct LayoutTemplate {
    // Display name.
    std::string name;
    // Slots in unit coordinates of the area: x and width as fractions of its
    // width, y and height of its height, y from the top.
    std::vector<Rect> slots;

    // The six templates, in the order the layout bar shows them; built once.
    static const std::vector<LayoutTemplate>& all();

    // The slot frames in slot order inside `in`, with `gap` points from the
    // area's edges and between neighbouring slots, integral.
    std::vector<Rect> rects(const Rect& in, double gap) const;
};

} // namespace halvorin
