// Animations of whole panels, their frame and their alpha, stepped on the main queue's clock.
#pragma once

#include "core/Rect.h"
#include "platform/LayerAnimations.h"
#include "platform/MainQueue.h"
#include "platform/Panel.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace halvorin::platform {

// A cubic Bezier timing curve from (0, 0) to (1, 1) through two control points.
struct TimingCurve {
    double x1 = 0;
    double y1 = 0;
    double x2 = 1;
    double y2 = 1;

    double progress(double t) const { return cubicTimingProgress(x1, y1, x2, y2, t); }
    static constexpr TimingCurve linear() { return {0, 0, 1, 1}; }
    static constexpr TimingCurve easeOut() { return {0, 0, 0.58, 1}; }
};

// Moves panels' frames and alphas over time. Every running animation is
// drawn at kStepInterval; no timer runs while nothing animates. The final
// step sets the exact target values, so a caller may compare them exactly.
// Panels must outlive the animator's animations of them; destroying the
// animator ends them where they are, and their completions never run.
class PanelAnimator {
public:
    static constexpr double kStepInterval = 1.0 / 60;

    explicit PanelAnimator(MainQueue& queue);
    ~PanelAnimator();
    PanelAnimator(const PanelAnimator&) = delete;
    PanelAnimator& operator=(const PanelAnimator&) = delete;

    // Animates `panel` from the frame and alpha it has now to `frame` and
    // `alpha` over `duration` seconds along `curve`, as one group; an absent
    // target leaves that property alone. A property that an earlier group is
    // animating on the same panel is taken over, and that group counts it as
    // ended. It starts from where that group draws it at this moment, or from
    // the value the caller set since the last step: a direct set wins, as
    // when a panel is placed and then animated. `completion` runs on the main queue
    // once every property of its group has ended: at the end of the duration,
    // or (posted) when the last of them is taken over. Without a positive
    // duration the targets are set at once and the completion is posted.
    void animate(Panel& panel, std::optional<Rect> frame, std::optional<double> alpha, double duration,
                 TimingCurve curve, std::function<void()> completion = {});

    bool isAnimating(const Panel& panel) const;
    // Whether the step timer runs: only while something animates.
    bool isStepping() const { return m_stepper != 0; }

private:
    struct Group {
        Panel* panel = nullptr;
        Rect fromFrame;
        std::optional<Rect> toFrame; // present while this group owns the frame
        double fromAlpha = 1;
        std::optional<double> toAlpha; // present while this group owns the alpha
        // What this group last gave the panel, to tell its own values from direct sets.
        Rect drawnFrame;
        double drawnAlpha = 1;
        double begin = 0;
        double duration = 0;
        TimingCurve curve;
        std::function<void()> completion;
        TimerId endTimer = 0;
    };

    // Draws the group's properties at `now`; `frame` and `alpha` pick which.
    void draw(Group& group, double now, bool frame = true, bool alpha = true) const;
    void step();
    void finish(std::uint64_t id);
    void postCompletion(std::function<void()> completion);
    void updateStepper();

    MainQueue& m_queue;
    std::map<std::uint64_t, Group> m_groups; // oldest first
    std::uint64_t m_nextId = 1;
    TimerId m_stepper = 0;
    // Posted completions hold this weakly and are dropped once the animator is gone.
    std::shared_ptr<bool> m_life = std::make_shared<bool>(true);
};

} // namespace halvorin::platform
