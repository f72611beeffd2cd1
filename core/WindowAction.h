// The nineteen window actions: their persisted names, menu titles and complementary regions.
#pragma once

#include <array>
#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string_view>

namespace halvorin {

// Declaration order is the order menus, settings and shortcut lists show.
enum class WindowAction {
    leftHalf,
    rightHalf,
    topHalf,
    bottomHalf,
    topLeft,
    topRight,
    bottomLeft,
    bottomRight,
    firstThird,
    centerThird,
    lastThird,
    firstTwoThirds,
    lastTwoThirds,
    maximize,
    almostMaximize,
    center,
    restore,
    nextDisplay,
    previousDisplay,
};

inline constexpr std::size_t windowActionCount = 19;

// The case name; it is what settings, URL commands and shortcut names store.
std::string_view rawValue(WindowAction action);
// Exact, case-sensitive match of a raw value; nothing for any other string.
std::optional<WindowAction> windowActionFromRawValue(std::string_view raw);
// The title shown in menus and settings.
std::string_view title(WindowAction action);
// The region left over when a window takes this action's region, for the
// halves and thirds; nothing for the quarters, the centre third and the
// actions that are not regions.
std::optional<WindowAction> complement(WindowAction action);
// All actions in declaration order.
const std::array<WindowAction, windowActionCount>& allWindowActions();

std::ostream& operator<<(std::ostream& os, WindowAction action);

} // namespace halvorin
