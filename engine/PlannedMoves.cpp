// Which planned move of each window is the newest.
#include "engine/PlannedMoves.h"

namespace halvorin {

// Hands out rising serials, starting at 1, and keeps the last planned serial and target for each
// window. A batch plans under its serial and later passes the same one to isNewest or remove.
MoveSerial nextMoveSerial() {
    static MoveSerial last = 0;
    return ++last;
}

void PlannedMoves::plan(std::uint32_t windowNumber, MoveSerial serial, const Rect& target) {
    // Replaces the entry without comparing serials: after serial 4 and then 5 are planned for a
    // window, isNewest accepts only 5.
    m_entries[windowNumber] = {serial, target};
}

bool PlannedMoves::isNewest(std::uint32_t windowNumber, MoveSerial serial) const {
    auto it = m_entries.find(windowNumber);
    return it != m_entries.end() && it->second.serial == serial;
}

std::optional<Rect> PlannedMoves::target(std::uint32_t windowNumber) const {
    auto it = m_entries.find(windowNumber);
    if (it == m_entries.end()) return std::nullopt;
    return it->second.target;
}

bool PlannedMoves::remove(std::uint32_t windowNumber, MoveSerial serial) {
    if (!isNewest(windowNumber, serial)) return false;
    m_entries.erase(windowNumber);
    return true;
}

} // namespace halvorin
