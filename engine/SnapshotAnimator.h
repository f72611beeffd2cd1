// Animates a batch of window moves with pictures: the area the move covers
// without the moving windows, and one picture per window, laid on an
// overlay above the windows; the real windows are set to their
// destinations at once behind it while the pictures spring there.
#pragma once

#include "engine/AXWindow.h"
#include "engine/DampedSpring.h"
#include "engine/PlannedMoves.h"
#include "platform/MainQueue.h"
#include "platform/Panel.h"
#include "platform/PanelAnimator.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace halvorin {

struct SnapshotScene;

class SnapshotAnimator {
public:
    enum class Style { normal, swap };

    struct Move {
        AXWindowRef window;
        std::uint32_t windowNumber = 0;
        Rect from;
        Rect to;
        // The window manager's serial for this move: the animator's own
        // record of where the window is going is dropped only while it is
        // still this move's (PlannedMoves).
        MoveSerial serial = 0;
    };
    using Landed = std::function<void(const AXWindowRef&, const Rect&)>;

    // Pictures that are not ready this long after the request are given
    // up, and the batch steps its frames instead.
    static constexpr double kDeadline = 0.2;
    // Every picture rides a spring of this make...
    static constexpr DampedSpring kSpring{1, 210, 27};
    // ...which counts as settled once it stays within this share of its
    // travel for good (a tenth of a percent: under a pixel for any travel a
    // screen allows). Its settling duration is D.
    static constexpr double kSettledWithin = 0.001;
    // The windows are reported as landed at this share of D, when the
    // pictures are all but still; the overlay then fades out.
    static constexpr double kLandingShare = 0.8;
    static constexpr double kFadeDuration = 0.16;
    // A batch is animated only inside one display's full frame grown by this.
    static constexpr double kDisplaySlack = 2;
    // Without a display for the union, pictures are taken to be this dense.
    static constexpr double kDefaultPixelsPerPoint = 2;
    // The pictures are drawn afresh at this interval while they move: a
    // screen's refresh, as every panel of the program paces its frames;
    // frames drawn more often never reach the screen.
    static constexpr double kFrameInterval = 1.0 / 60;

    // D: the settling duration of kSpring within kSettledWithin.
    static double settlingDuration();

    static SnapshotAnimator& shared();
    SnapshotAnimator();
    ~SnapshotAnimator();
    SnapshotAnimator(const SnapshotAnimator&) = delete;
    SnapshotAnimator& operator=(const SnapshotAnimator&) = delete;

    // True when "animate" is on, the desktop does not ask to reduce motion
    // and windows can be captured, asked in this order.
    bool canUse() const;
    // Where a window in a snapshot flight is going; none otherwise.
    std::optional<Rect> destination(const AXWindow& window) const;
    // Animates the batch with pictures, or, when they cannot be had within
    // kDeadline or the batch does not lie on one display, calls `fallback`
    // instead, exactly once, and never `landed`. Otherwise `landed` is
    // called for every window, with the frame it has, at kLandingShare × D.
    // The caller has asked canUse().
    void run(const std::vector<Move>& moves, Style style, const std::function<void()>& fallback, const Landed& landed);

    // The overlay shown now, if any.
    platform::Panel* panel() const;
    std::size_t pendingCount() const { return m_pending.size(); }

private:
    struct Batch;
    struct Overlay;

    // The batch for `moves`, or null where they do not lie on one display.
    std::shared_ptr<Batch> prepare(const std::vector<Move>& moves, Style style, const std::function<void()>& fallback,
                                   const Landed& landed);
    // Asks for the backdrop and every window's picture at once.
    void takePictures(const std::shared_ptr<Batch>& batch);
    void decide(const std::shared_ptr<Batch>& batch);
    void giveUp(const std::shared_ptr<Batch>& batch);
    // Shows the overlay with the old arrangement; once it is on screen,
    // release() moves the real windows and lets the springs go.
    void animate(const std::shared_ptr<Batch>& batch);
    void release(const std::shared_ptr<Batch>& batch, const std::weak_ptr<Overlay>& overlay);
    void land(const std::shared_ptr<Batch>& batch, const std::weak_ptr<Overlay>& overlay);
    void dropOverlay();

    // The destination of every window whose snapshot flight is under way,
    // with the serial of the move that planned it.
    PlannedMoves m_pending;
    std::shared_ptr<Overlay> m_overlay;
    // Timers hold this weakly and do nothing once the animator is gone.
    std::shared_ptr<SnapshotAnimator*> m_self;
    platform::MainQueue* m_queue = nullptr;
    // Declared last: it ends its fades before anything they touch goes.
    std::unique_ptr<platform::PanelAnimator> m_fader;
};

} // namespace halvorin
