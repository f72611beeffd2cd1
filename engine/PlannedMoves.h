// Which planned move of each window is the newest. Every window move a
// batch plans gets a fresh serial; only the batch holding a window's newest
// serial may act on that window's landing (correct its frame, record it,
// drop its entry), so an older batch that lands late never undoes a newer one.
#pragma once

#include "core/Rect.h"

#include <cstdint>
#include <map>
#include <optional>

namespace halvorin {

using MoveSerial = std::uint64_t;

// A serial never handed out before in this process (never 0).
MoveSerial nextMoveSerial();

class PlannedMoves {
public:
    // The window's newest move is now `serial`, heading for `target`.
    void plan(std::uint32_t windowNumber, MoveSerial serial, const Rect& target);
    bool isNewest(std::uint32_t windowNumber, MoveSerial serial) const;
    // The target of the window's newest move still planned.
    std::optional<Rect> target(std::uint32_t windowNumber) const;
    // Drops the window's entry only while it is still `serial`'s, so a batch
    // never removes what a later batch planned; says whether it did.
    bool remove(std::uint32_t windowNumber, MoveSerial serial);
    // Drops the window's entry whatever its serial: no batch's landing may
    // act on the window any more.
    void forget(std::uint32_t windowNumber) { m_entries.erase(windowNumber); }
    std::size_t size() const { return m_entries.size(); }

private:
    struct Entry {
        MoveSerial serial;
        Rect target;
    };
    std::map<std::uint32_t, Entry> m_entries;
};

} // namespace halvorin
