// The drag-snap overlay: the zone preview that shows where a dropped window
// will go, and the dashed ghost over the side left for another window.
#pragma once

#include "core/Rect.h"
#include "manipulation/OverlayViews.h"
#include "platform/Panel.h"
#include "platform/PanelAnimator.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace halvorin {

class ZoneOverlay {
public:
    // Both panels sit this far inside the rectangles they show.
    static constexpr double kInset = 6;
    // A preview that appears grows from its target shrunk by this share of
    // its width and height on each side, unless it grows from a window.
    static constexpr double kGrowFrom = 0.08;
    static constexpr double kMoveDuration = 0.2;
    static constexpr double kShowDuration = 0.22;
    static constexpr double kGhostFadeInDuration = 0.3;
    static constexpr double kFadeOutDuration = 0.12;
    static constexpr platform::TimingCurve kCurve{0.2, 0.9, 0.25, 1.0};
    static constexpr double kCornerRadius = 16;

    // Makes both panels and their content through OverlayViews::current().
    ZoneOverlay();
    ZoneOverlay(const ZoneOverlay&) = delete;
    ZoneOverlay& operator=(const ZoneOverlay&) = delete;

    // Shows the preview for an Accessibility rectangle, or moves it there
    // when it is already up; a preview that appears grows from `growingFrom`
    // (Accessibility coordinates) when given. Sets the ghost (none hides it).
    void show(const Rect& axRect, std::optional<Rect> growingFrom, std::optional<Rect> ghostRect);
    // Fades a visible panel out and orders it out at the end, unless it was
    // asked to show again meanwhile. A panel already fading goes on as it was.
    void fade(platform::Panel& panel);

    platform::Panel& zone() { return *m_zone; }
    platform::Panel& ghost() { return *m_ghost; }
    // The ghost's dashed outline as it was last set.
    const ShapeLayer& ghostLayer() const { return m_ghostLook->outline; }
    const std::shared_ptr<platform::View>& ghostView() const { return m_ghostView; }

    // The zone preview is shown: set when it is shown, cleared by whoever
    // fades it.
    bool isVisible = false;

private:
    // Whether a panel was asked to show since a fade began, and whether the
    // latest request for it was a fade.
    struct PanelState {
        std::uint64_t generation = 0;
        bool fading = false;
    };

    void setGhost(std::optional<Rect> axRect);
    void animate(platform::Panel& panel, const Rect& to, std::optional<double> alpha, double duration);
    void shown(platform::Panel& panel);
    PanelState& state(platform::Panel& panel) { return &panel == m_zone.get() ? m_zoneState : m_ghostState; }

    std::unique_ptr<platform::Panel> m_zone;
    std::unique_ptr<platform::Panel> m_ghost;
    std::shared_ptr<GhostLook> m_ghostLook;
    std::shared_ptr<platform::View> m_ghostView;
    PanelState m_zoneState;
    PanelState m_ghostState;
    // Declared after the panels, so it ends its animations before they go.
    platform::PanelAnimator m_animator;
};

} // namespace halvorin
