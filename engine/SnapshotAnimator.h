// Snapshot move animation. STAND-IN: this build never animates by
// snapshots (`canUse` is false), so every move takes the frame-stepping
// path; the real animator replaces this file.
#pragma once

#include "engine/AXWindow.h"
#include "engine/PlannedMoves.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace halvorin {

class SnapshotAnimator {
public:
    enum class Style { normal, swap };

    struct Move {
        AXWindowRef window;
        std::uint32_t windowNumber = 0;
        Rect from;
        Rect to;
        // The window manager's serial for this move: the animator's own
        // record of where the window is going is dropped at landing only
        // while it is still this move's (PlannedMoves).
        MoveSerial serial = 0;
    };

    static SnapshotAnimator& shared();

    bool canUse() const { return false; }
    std::optional<Rect> destination(const AXWindow&) const { return std::nullopt; }
    // Cannot animate: hands the moves back through `fallback`.
    void run(const std::vector<Move>&, Style, const std::function<void()>& fallback,
             const std::function<void(const AXWindowRef&, const Rect&)>& landed) {
        if (fallback) fallback();
    }
};

} // namespace halvorin
