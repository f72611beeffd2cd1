// Panel frame and alpha animations stepped on the main queue's clock.
#include "platform/PanelAnimator.h"

#include <cmath>
#include <vector>

namespace halvorin::platform {

namespace {
// Animates panels by interpolating frame and alpha between start and target values. Calling
// animate() takes contested properties from older groups, then stores a new group with its own end
// timer. One repeating timer shared by the groups redraws them through step() and draw(), while
// finish() sets the targets and runs the completion. Every path that adds or removes groups ends
// up in updateStepper(), which starts or stops that shared timer.
double mix(double a, double b, double p) { return a + (b - a) * p; }

Rect mix(const Rect& a, const Rect& b, double p) {
    return Rect(mix(a.origin.x, b.origin.x, p), mix(a.origin.y, b.origin.y, p), mix(a.size.width, b.size.width, p),
                mix(a.size.height, b.size.height, p));
}
} // namespace

PanelAnimator::PanelAnimator(MainQueue& queue) : m_queue(queue) {}

PanelAnimator::~PanelAnimator() {
    // The timer callbacks capture this, so they must be cancelled before the members go away.
    for (auto& [id, group] : m_groups) m_queue.cancel(group.endTimer);
    if (m_stepper) m_queue.cancel(m_stepper);
}

void PanelAnimator::animate(Panel& panel, std::optional<Rect> frame, std::optional<double> alpha, double duration,
                            TimingCurve curve, std::function<void()> completion) {
    double now = m_queue.now();
    // Take the properties over from older groups of this panel, from where
    // they are drawn at this moment rather than at the last step, unless the
    // caller has set a value of its own since that step.
    std::vector<std::uint64_t> emptied;
    for (auto& [id, group] : m_groups) {
        if (group.panel != &panel) continue;
        bool takesFrame = frame && group.toFrame;
        bool takesAlpha = alpha && group.toAlpha;
        if (!takesFrame && !takesAlpha) continue;
        draw(group, now, takesFrame && panel.frame() == group.drawnFrame,
             takesAlpha && panel.alpha() == group.drawnAlpha);
        // Without its target the older group no longer writes this property, so at most one group
        // drives it per panel. A group that loses its frame but still has an alpha target runs on
        // to its own end.
        if (takesFrame) group.toFrame.reset();
        if (takesAlpha) group.toAlpha.reset();
        if (!group.toFrame && !group.toAlpha) emptied.push_back(id);
    }
    // Erasing waits until the loop above is done, because removing the current entry there would
    // invalidate its iterator.
    for (std::uint64_t id : emptied) {
        auto it = m_groups.find(id);
        m_queue.cancel(it->second.endTimer);
        postCompletion(std::move(it->second.completion));
        m_groups.erase(it);
    }

    // Written as a negated comparison so that NaN also lands here, along with zero, negative and
    // infinite durations.
    if (!(duration > 0) || !std::isfinite(duration) || (!frame && !alpha)) {
        if (frame) panel.setFrame(*frame);
        if (alpha) panel.setAlpha(*alpha);
        postCompletion(std::move(completion));
        updateStepper();
        return;
    }

    std::uint64_t id = m_nextId++;
    Group group;
    group.panel = &panel;
    // Read after the takeover above has drawn the panel at now, so the new group continues without
    // a jump.
    group.fromFrame = group.drawnFrame = panel.frame();
    group.toFrame = frame;
    group.fromAlpha = group.drawnAlpha = panel.alpha();
    group.toAlpha = alpha;
    group.begin = now;
    group.duration = duration;
    group.curve = curve;
    group.completion = std::move(completion);
    group.endTimer = m_queue.after(duration, [this, id] { finish(id); });
    m_groups.emplace(id, std::move(group));
    updateStepper();
}

bool PanelAnimator::isAnimating(const Panel& panel) const {
    for (const auto& [id, group] : m_groups)
        if (group.panel == &panel) return true;
    return false;
}

void PanelAnimator::draw(Group& group, double now, bool frame, bool alpha) const {
    // With begin 10, duration 0.2 and now 10.05, the curve is given 0.25. If it returns 0.25, an x
    // going from 100 to 300 is drawn at 150.
    double p = group.curve.progress((now - group.begin) / group.duration);
    if (frame && group.toFrame) {
        group.drawnFrame = mix(group.fromFrame, *group.toFrame, p);
        group.panel->setFrame(group.drawnFrame);
    }
    if (alpha && group.toAlpha) {
        group.drawnAlpha = mix(group.fromAlpha, *group.toAlpha, p);
        group.panel->setAlpha(group.drawnAlpha);
    }
}

void PanelAnimator::step() {
    double now = m_queue.now();
    for (auto& [id, group] : m_groups) draw(group, now);
}

void PanelAnimator::finish(std::uint64_t id) {
    auto it = m_groups.find(id);
    if (it == m_groups.end()) return;
    // Taken out of the map first, so a completion that calls animate() or isAnimating() no longer
    // meets this group.
    Group group = std::move(it->second);
    m_groups.erase(it);
    // The exact targets, not an interpolation that lands a hair short.
    if (group.toFrame) group.panel->setFrame(*group.toFrame);
    if (group.toAlpha) group.panel->setAlpha(*group.toAlpha);
    updateStepper();
    if (group.completion) group.completion();
}

void PanelAnimator::postCompletion(std::function<void()> completion) {
    if (!completion) return;
    std::weak_ptr<bool> life = m_life;
    m_queue.post([life, completion = std::move(completion)] {
        if (life.lock()) completion();
    });
}

void PanelAnimator::updateStepper() {
    if (m_groups.empty()) {
        if (m_stepper) m_queue.cancel(m_stepper);
        m_stepper = 0;
    } else if (!m_stepper) {
        m_stepper = m_queue.every(kStepInterval, [this] { step(); });
    }
}

} // namespace halvorin::platform
