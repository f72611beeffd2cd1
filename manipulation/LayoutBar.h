// The layout bar: a strip of the layout templates shown at the top of a
// display while a window is dragged there, one tile per template, each tile
// showing the template's slots. Dropping the window on a slot puts it there.
#pragma once

#include "core/Rect.h"
#include "manipulation/OverlayViews.h"
#include "platform/Panel.h"
#include "platform/PanelAnimator.h"
#include "platform/Screens.h"

#include <memory>
#include <optional>
#include <string>

namespace halvorin {

class LayoutBar {
public:
    // Geometry in bar-local points, origin top-left, y down.
    static constexpr double kTileWidth = 92;
    static constexpr double kTileHeight = 56;
    static constexpr double kMargin = 14;
    static constexpr double kTileSpacing = 12;
    static constexpr double kHeight = 104;
    // Cells are drawn this far inside their share of the tile.
    static constexpr double kCellInset = 1.5;
    // The name sits this far below its tile.
    static constexpr double kLabelSpacing = 4;
    // Hit areas reach this far beyond the drawn tile and cell.
    static constexpr double kTileSlop = 4;
    static constexpr double kCellSlop = 2;
    // Shown this far below the top of the display's visible frame, sliding
    // down this far while it fades in.
    static constexpr double kTopOffset = 10;
    static constexpr double kSlideDistance = 16;
    static constexpr double kShowDuration = 0.2;
    static constexpr double kHideDuration = 0.12;
    static constexpr platform::TimingCurve kCurve{0.2, 0.9, 0.25, 1.0};

    // The templates as the bar shows them, in order (LayoutTemplate::all()).
    static int templateCount();
    static int slotCount(int templateIndex);
    static const std::string& templateName(int templateIndex);
    // The bar's width for the current templates (640 for six).
    static double width();
    // Tile i's rectangle.
    static Rect tileRect(int templateIndex);
    // A slot's drawn cell; both indexes must be valid.
    static Rect slotRect(int templateIndex, int slot);
    // The frame the name of tile i is centred in, one line high from its top.
    static Rect labelFrame(int templateIndex);

    // Makes the panel and its view once, through OverlayViews::current().
    LayoutBar();
    LayoutBar(const LayoutBar&) = delete;
    LayoutBar& operator=(const LayoutBar&) = delete;

    // Shows the bar at the top centre of `display`; nothing when it already
    // shows there.
    void show(const platform::Screen& display);
    // Fades the bar out; a bar shown again meanwhile stays up.
    void hide();
    // The slot under a global Accessibility point, if any.
    std::optional<LayoutSlot> slot(Point axPoint) const;
    // Sets the highlighted slot.
    void highlight(std::optional<LayoutSlot> slot);

    platform::Panel& panel() { return *m_panel; }
    const platform::Panel& panel() const { return *m_panel; }
    const LayoutBarModel& model() const { return *m_model; }
    const std::shared_ptr<platform::View>& view() const { return m_view; }
    // The display the bar is shown on; none when hidden or hiding.
    const std::optional<platform::Screen>& screen() const { return m_screen; }
    // The bar's frame in Accessibility coordinates as last shown.
    const Rect& axFrame() const { return m_axFrame; }

private:
    std::unique_ptr<platform::Panel> m_panel;
    std::shared_ptr<LayoutBarModel> m_model;
    std::shared_ptr<platform::View> m_view;
    std::optional<platform::Screen> m_screen;
    Rect m_axFrame;
    double m_scale = 1; // screen pixels per point of the bar where it shows
    // Declared after the panel, so it ends its animations before the panel goes.
    platform::PanelAnimator m_animator;
};

} // namespace halvorin
