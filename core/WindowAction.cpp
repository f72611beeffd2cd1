// Names, titles and complements of the window actions, kept in one table so they cannot drift apart.
#include "core/WindowAction.h"

#include <ostream>

namespace halvorin {

namespace {

struct ActionInfo {
    WindowAction action;
    std::string_view raw;
    std::string_view title;
    std::optional<WindowAction> complement;
};

using enum WindowAction;

// Indexed by the enumerator's value; the static_asserts below keep the rows
// in declaration order.
constexpr std::array<ActionInfo, windowActionCount> kActions{{
    {leftHalf, "leftHalf", "Left Half", rightHalf},
    {rightHalf, "rightHalf", "Right Half", leftHalf},
    {topHalf, "topHalf", "Top Half", bottomHalf},
    {bottomHalf, "bottomHalf", "Bottom Half", topHalf},
    {topLeft, "topLeft", "Top Left", std::nullopt},
    {topRight, "topRight", "Top Right", std::nullopt},
    {bottomLeft, "bottomLeft", "Bottom Left", std::nullopt},
    {bottomRight, "bottomRight", "Bottom Right", std::nullopt},
    {firstThird, "firstThird", "First Third", lastTwoThirds},
    {centerThird, "centerThird", "Center Third", std::nullopt},
    {lastThird, "lastThird", "Last Third", firstTwoThirds},
    {firstTwoThirds, "firstTwoThirds", "First Two Thirds", lastThird},
    {lastTwoThirds, "lastTwoThirds", "Last Two Thirds", firstThird},
    {maximize, "maximize", "Maximize", std::nullopt},
    {almostMaximize, "almostMaximize", "Almost Maximize", std::nullopt},
    {center, "center", "Center", std::nullopt},
    {restore, "restore", "Restore", std::nullopt},
    {nextDisplay, "nextDisplay", "Next Display", std::nullopt},
    {previousDisplay, "previousDisplay", "Previous Display", std::nullopt},
}};

constexpr bool rowsInDeclarationOrder() {
    for (std::size_t i = 0; i < kActions.size(); ++i) {
        if (static_cast<std::size_t>(kActions[i].action) != i) {
            return false;
        }
    }
    return true;
}
static_assert(rowsInDeclarationOrder());
static_assert(static_cast<std::size_t>(previousDisplay) + 1 == windowActionCount);

constexpr std::array<WindowAction, windowActionCount> makeAll() {
    std::array<WindowAction, windowActionCount> all{};
    for (std::size_t i = 0; i < all.size(); ++i) {
        all[i] = kActions[i].action;
    }
    return all;
}

constexpr std::array<WindowAction, windowActionCount> kAll = makeAll();

// What a value cast from an unchecked integer reads as: no name, no title,
// no complement, rather than a row of memory that is not ours.
constexpr ActionInfo kUnknown{previousDisplay, "", "", std::nullopt};

const ActionInfo& info(WindowAction action) {
    const auto index = static_cast<std::size_t>(action);
    return index < kActions.size() ? kActions[index] : kUnknown;
}

} // namespace

std::string_view rawValue(WindowAction action) { return info(action).raw; }

std::optional<WindowAction> windowActionFromRawValue(std::string_view raw) {
    for (const ActionInfo& row : kActions) {
        if (row.raw == raw) {
            return row.action;
        }
    }
    return std::nullopt;
}

std::string_view title(WindowAction action) { return info(action).title; }

std::optional<WindowAction> complement(WindowAction action) { return info(action).complement; }

const std::array<WindowAction, windowActionCount>& allWindowActions() { return kAll; }

std::ostream& operator<<(std::ostream& os, WindowAction action) { return os << rawValue(action); }

} // namespace halvorin
