// The simulated displays in any arrangement (AppKit coordinates, first = primary) and the main display.
#pragma once

#include "platform/Screens.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace halvorin::sim {

// Space a dock reserves along the left, bottom and right edges of a display.
struct DockInsets {
    double left = 0;
    double bottom = 0;
    double right = 0;
};

class SimScreens final : public platform::Screens {
public:
    std::vector<platform::Screen> screens() override { return m_screens; }
    // The chosen main display while it exists, else the first; none without displays.
    std::optional<platform::Screen> mainScreen() override;

    // Adds a display after the others (the first one added is the primary)
    // and returns it. An id of 0 is replaced by a fresh one.
    platform::Screen add(platform::Screen screen);
    platform::Screen add(const Rect& frame, const Rect& visibleFrame);
    platform::Screen addWithMenuBar(const Rect& frame, double menuBarHeight, DockInsets dock = {});
    // `frame` less a menu bar along its top (AppKit: y up) and the dock's insets.
    static Rect visibleFrame(const Rect& frame, double menuBarHeight, DockInsets dock = {});

    void remove(std::uint32_t id);
    void removeAll();
    // Makes the display with this id the main one; nothing goes back to the first.
    void setMain(std::optional<std::uint32_t> id) { m_main = id; }

private:
    std::vector<platform::Screen> m_screens;
    std::optional<std::uint32_t> m_main;
    std::uint32_t m_nextId = 1;
};

} // namespace halvorin::sim
