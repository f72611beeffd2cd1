// The simulated displays and the main display.
#include "platform/sim/SimScreens.h"

#include <algorithm>
#include <string>

namespace halvorin::sim {

std::optional<platform::Screen> SimScreens::mainScreen() {
    // The chosen id is kept when its display is removed, so adding a display with that id again
    // makes it the main one again.
    if (m_main) {
        auto it = std::find_if(m_screens.begin(), m_screens.end(), [&](const auto& s) { return s.id == *m_main; });
        if (it != m_screens.end()) return *it;
    }
    if (m_screens.empty()) return std::nullopt;
    return m_screens.front();
}

platform::Screen SimScreens::add(platform::Screen screen) {
    if (screen.id == 0) screen.id = m_nextId;
    // Explicit ids push the counter on as well: after adding id 7, the next fresh id is 8.
    m_nextId = std::max(m_nextId, screen.id + 1);
    if (screen.name.empty()) screen.name = "Display " + std::to_string(screen.id);
    m_screens.push_back(screen);
    return screen;
}

platform::Screen SimScreens::add(const Rect& frame, const Rect& visibleFrame) {
    platform::Screen screen;
    screen.frame = frame;
    screen.visibleFrame = visibleFrame;
    return add(std::move(screen));
}

platform::Screen SimScreens::addWithMenuBar(const Rect& frame, double menuBarHeight, DockInsets dock) {
    return add(frame, visibleFrame(frame, menuBarHeight, dock));
}

Rect SimScreens::visibleFrame(const Rect& frame, double menuBarHeight, DockInsets dock) {
    // The origin is the bottom left, so the menu bar only shortens the height. A 1000 by 800 frame
    // at 0, 0 with a 25 high bar and a bottom dock of 70 gives y 70 and height 705.
    return {frame.minX() + dock.left, frame.minY() + dock.bottom, frame.width() - dock.left - dock.right,
            frame.height() - menuBarHeight - dock.bottom};
}

void SimScreens::remove(std::uint32_t id) {
    std::erase_if(m_screens, [id](const auto& s) { return s.id == id; });
}

// The id counter is not reset, so fresh ids do not repeat earlier ones.
void SimScreens::removeAll() { m_screens.clear(); }

} // namespace halvorin::sim
