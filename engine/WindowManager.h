// The one place that applies window actions and moves batches of windows,
// with one undo step per batch and the frames windows had before tiling.
#pragma once

#include "core/WindowAction.h"
#include "engine/AXWindow.h"
#include "engine/PlannedMoves.h"
#include "engine/SnapshotAnimator.h"
#include "platform/Notifications.h"
#include "platform/Screens.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace halvorin::platform {
class Platform;
}

namespace halvorin {

class WindowManager {
public:
    struct LastAction {
        WindowAction action;
        double at;             // main-queue clock, seconds
        Rect target;           // the frame the action asked for
        MoveSerial serial = 0; // the move the action planned
        // Where that move landed, while no later move of the window has been
        // planned; a window that refused its exact size sits here.
        std::optional<Rect> landed;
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
    // A window that seems to refuse its size at the landing is judged again
    // this many seconds later (after the verified set's own correction).
    static constexpr double kLandingSettle = 0.1;
    // A window judged to refuse its size is looked at again this long after
    // the judgement, then at twice the interval each time, this many times
    // (about six seconds in all): it may still take the size it was asked
    // for (a program that is still starting, a loaded machine), and is then
    // put where that size belongs.
    static constexpr double kRefusedFollowFirst = 0.2;
    static constexpr int kRefusedFollowChecks = 5;

    static WindowManager& shared();
    // Forgets each window's frames and last action when it closes.
    WindowManager();
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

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
    // The user has taken the window in hand: neither a landing still to be
    // judged nor a correction still due moves it from where the hand has
    // it, and nothing of it is recorded as snapped.
    void letGo(const AXWindow& window);
    // Whether the frame is one of the 13 tiling layouts of its display.
    bool isTiled(const Rect& frame) const;
    // Where a window at `frame` belongs when it was sent to `target`: the
    // target, or, for a size it refused, centred on the target at its own
    // size within the visible frame.
    static Rect landingFor(const Rect& frame, const Rect& target);

    const std::map<std::uint32_t, Rect>& originalFrames() const { return m_originalFrames; }
    const std::map<std::uint32_t, Rect>& snappedFrames() const { return m_snappedFrames; }
    const std::map<std::uint32_t, LastAction>& lastActions() const { return m_lastActions; }
    const std::vector<Batch>& history() const { return m_history; }
    // Windows with a move planned that has not landed yet.
    std::size_t movesInFlight() const { return m_planned.size(); }

private:
    struct PlannedMove {
        AXWindowRef window;
        std::optional<std::uint32_t> number;
        Rect from;
        Rect to;
        MoveSerial serial = 0;
    };
    struct Plan {
        Batch undo;
        std::vector<PlannedMove> moves;
    };
    // Reads, fits and records the batch's windows; nothing moves yet.
    Plan plan(const MoveList& moves);
    // Records the undo step and moves the windows through an animator.
    void run(Plan plan, bool regroup, SnapshotAnimator::Style style);
    // Where the window will be once any move in flight ends, else where it is.
    static std::optional<Rect> currentFrame(const AXWindow& window);
    // The frame an action's cycle starts from: for a repeat within the
    // cycle window, the last press's own target while the window is on its
    // way there or still where it landed; else the window's frame.
    Rect cycleStart(WindowAction action, std::optional<std::uint32_t> number, const Rect& current) const;
    std::optional<Rect> performDisplayMove(WindowAction action, const AXWindowRef& window,
                                           const platform::Screen& display);
    // A move's landing: corrects a window that refused its size and records
    // where it ended, for the window's newest move only.
    void land(const AXWindowRef& window, const Rect& landed, const std::vector<PlannedMove>& batch, bool regroup);
    void finishLanding(const AXWindowRef& window, const Rect& landed, const PlannedMove* move, bool regroup);
    static bool refusedSize(const Rect& landed, const Rect& target);
    // Looks again at a window judged to refuse its size; see kRefusedFollowFirst.
    void followRefused(const AXWindowRef& window, const PlannedMove& move, const Rect& judged, double delay,
                       int checksLeft, bool regroup);
    // Keeps `frame` as where the move's window ended.
    void recordLanding(const AXWindowRef& window, const Rect& frame, const PlannedMove* move);

    // The newest move planned for each window still on its way.
    PlannedMoves m_planned;
    // The latest move planned for each window, landed or not. Whatever an
    // older move of the window still has pending (a fallback to stepped
    // frames, a flight, a look at a refused size) gives way to it.
    std::map<std::uint32_t, MoveSerial> m_latest;
    bool superseded(const PlannedMove& move) const;

    std::map<std::uint32_t, Rect> m_originalFrames;
    std::map<std::uint32_t, Rect> m_snappedFrames;
    std::map<std::uint32_t, LastAction> m_lastActions;
    std::vector<Batch> m_history;
    // Landing callbacks hold this weakly and do nothing once the manager is gone.
    std::shared_ptr<WindowManager*> m_self;
    platform::Platform* m_platform = nullptr;
    std::optional<platform::NotificationCenter::Token> m_closedObserver;
    void windowClosed(std::uint32_t windowNumber);
};

} // namespace halvorin
