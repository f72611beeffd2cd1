// The zone preview and the ghost: where they go, how they appear, move and fade.
#include "manipulation/ZoneOverlay.h"

#include "engine/Display.h"
#include "platform/Platform.h"

namespace halvorin {

namespace {
std::unique_ptr<platform::Panel> makeOverlayPanel() {
    auto panel = platform::current().makePanel();
    panel->setFrame(Rect::zero());
    panel->setLevel(platform::panelLevel::kFloating);
    // The pointer must reach the window being dragged underneath.
    panel->setIgnoresMouseEvents(true);
    panel->setOnAllDesktops(true);
    return panel;
}
} // namespace

ZoneOverlay::ZoneOverlay()
    : m_zone(makeOverlayPanel()), m_ghost(makeOverlayPanel()), m_ghostLook(std::make_shared<GhostLook>()),
      m_animator(platform::mainQueue()) {
    auto& views = OverlayViews::current();
    m_zone->setContentView(views.makeZoneView(std::make_shared<const ZoneLook>()));
    m_ghostView = views.makeGhostView(m_ghostLook);
    m_ghost->setContentView(m_ghostView);
}

void ZoneOverlay::show(const Rect& axRect, std::optional<Rect> growingFrom, std::optional<Rect> ghostRect) {
    Rect target = Display::flip(axRect).insetBy(kInset, kInset);
    if (isVisible) {
        animate(*m_zone, target, std::nullopt, kMoveDuration);
    } else {
        isVisible = true;
        Rect start = growingFrom ? Display::flip(*growingFrom)
                                 : target.insetBy(target.width() * kGrowFrom, target.height() * kGrowFrom);
        m_zone->setFrame(start);
        m_zone->setAlpha(0);
        m_zone->orderFrontRegardless();
        shown(*m_zone);
        animate(*m_zone, target, 1.0, kShowDuration);
    }
    setGhost(ghostRect);
}

void ZoneOverlay::setGhost(std::optional<Rect> axRect) {
    if (!axRect) {
        fade(*m_ghost);
        return;
    }
    Rect target = Display::flip(*axRect).insetBy(kInset, kInset);
    ShapeLayer& outline = m_ghostLook->outline;
    outline.fill = {SemanticColor::label, 0.04};
    outline.stroke = {SemanticColor::label, 0.45};
    outline.frame = Rect(0, 0, target.width(), target.height());
    outline.path = outline.frame.insetBy(1, 1);
    outline.cornerRadius = kCornerRadius;
    m_ghostView->setNeedsDisplay();

    // A ghost on its way out is not "shown": following it without a fade
    // would leave it to be ordered out under the new zone.
    if (m_ghost->isVisible() && m_ghost->alpha() > 0.5 && !m_ghostState.fading) {
        m_ghost->setFrame(target);
        return;
    }
    m_ghost->setFrame(target);
    m_ghost->setAlpha(0);
    m_ghost->orderFrontRegardless();
    shown(*m_ghost);
    m_animator.animate(*m_ghost, std::nullopt, 1.0, kGhostFadeInDuration, platform::TimingCurve::easeOut());
}

void ZoneOverlay::animate(platform::Panel& panel, const Rect& to, std::optional<double> alpha, double duration) {
    m_animator.animate(panel, to, alpha, duration, kCurve);
}

void ZoneOverlay::shown(platform::Panel& panel) {
    PanelState& s = state(panel);
    ++s.generation;
    s.fading = false;
}

void ZoneOverlay::fade(platform::Panel& panel) {
    if (!panel.isVisible()) return;
    PanelState& s = state(panel);
    // A fade under way goes on: starting it again from where it is would
    // stretch it with every call, and a caller that fades on every pointer
    // event would keep the panel on screen for as long as the pointer moves.
    if (s.fading) return;
    s.fading = true;
    std::uint64_t generation = ++s.generation;
    m_animator.animate(panel, std::nullopt, 0.0, kFadeOutDuration, platform::TimingCurve::linear(),
                       [&panel, &s, generation] {
                           // A later show or fade owns the panel now. The alpha
                           // alone cannot tell: a show starts again from 0.
                           if (s.generation != generation) return;
                           s.fading = false;
                           if (panel.alpha() == 0) panel.orderOut();
                       });
}

} // namespace halvorin
