// The one place that applies window actions and moves batches of windows,
// with one undo step per batch and the frames windows had before tiling.
#pragma once

#include "core/WindowAction.h"
#include "engine/AXWindow.h"
#include "engine/SnapshotAnimator.h"
#include "platform/Screens.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace halvorin {

class WindowManager {
public:
    struct LastAction {
        WindowAction action;
        double at;   // main-queue clock, seconds
        Rect target; // the frame the action asked for
    };
    struct UndoEntry {
        AXWindowRef window;
        Rect frame;
    };
    using Batch = std::vector<UndoEntry>;
    using MoveList = std::vector<std::pair<AXWindowRef, Rect>>;

    static constexpr std::size_t kHistoryLimit = 30;
    // Repeating a half within this many seconds cycles its width.
    static constexpr double kCycleWindow = 1.5;

    static WindowManager& shared();
    WindowManager();

    // The "gap" setting, read fresh at every use (0 when absent).
    static double gap();

    // Applies the action and returns the frame the window is being moved
    // to, or nothing when nothing moved. Beeps for no window, an unreadable
    // frame and a full-screen window.
    std::optional<Rect> perform(WindowAction action, const AXWindowRef& window);
    // Moves a batch as one undo step; windows that cannot be read or are
    // full screen are left out. With `regroup` the windows are regrouped
    // as they land.
    void move(const MoveList& moves, bool regroup, SnapshotAnimator::Style style);
    void swap(const AXWindowRef& first, const AXWindowRef& second);
    void undo();
    // The frame to give back to a window dragged out of its tile, if any.
    std::optional<Rect> unsnapFrame(const AXWindow& window, const Rect& currentFrame) const;
    void forget(std::uint32_t windowNumber);
    // Whether the frame is one of the 13 tiling layouts of its display.
    bool isTiled(const Rect& frame) const;

    const std::map<std::uint32_t, Rect>& originalFrames() const { return m_originalFrames; }
    const std::map<std::uint32_t, Rect>& snappedFrames() const { return m_snappedFrames; }
    const std::map<std::uint32_t, LastAction>& lastActions() const { return m_lastActions; }
    const std::vector<Batch>& history() const { return m_history; }

private:
    struct PlannedMove {
        AXWindowRef window;
        Rect from;
        Rect to;
    };
    // Where the window will be once any move in flight ends, else where it is.
    static std::optional<Rect> currentFrame(const AXWindow& window);
    std::optional<Rect> performDisplayMove(WindowAction action, const AXWindowRef& window,
                                           const platform::Screen& display);
    void land(const AXWindowRef& window, const Rect& landed, const std::vector<PlannedMove>& batch, bool regroup);

    std::map<std::uint32_t, Rect> m_originalFrames;
    std::map<std::uint32_t, Rect> m_snappedFrames;
    std::map<std::uint32_t, LastAction> m_lastActions;
    std::vector<Batch> m_history;
    // Landing callbacks hold this weakly and do nothing once the manager is gone.
    std::shared_ptr<WindowManager*> m_self;
};

} // namespace halvorin
