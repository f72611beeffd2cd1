// The layout bar: its geometry, its panel, showing, hiding, the highlight
// and the hit test.
#include "manipulation/LayoutBar.h"

#include "core/LayoutTemplate.h"
#include "engine/Display.h"
#include "platform/Platform.h"

namespace halvorin {

int LayoutBar::templateCount() { return static_cast<int>(LayoutTemplate::all().size()); }

int LayoutBar::slotCount(int templateIndex) {
    return static_cast<int>(LayoutTemplate::all()[static_cast<std::size_t>(templateIndex)].slots.size());
}

const std::string& LayoutBar::templateName(int templateIndex) {
    return LayoutTemplate::all()[static_cast<std::size_t>(templateIndex)].name;
}

double LayoutBar::width() {
    const int n = templateCount();
    return kTileWidth * n + 2 * kMargin + kTileSpacing * (n - 1);
}

Rect LayoutBar::tileRect(int templateIndex) {
    return Rect(kMargin + (kTileWidth + kTileSpacing) * templateIndex, kMargin, kTileWidth, kTileHeight);
}

Rect LayoutBar::slotRect(int templateIndex, int slot) {
    const Rect tile = tileRect(templateIndex);
    const Rect& u =
        LayoutTemplate::all()[static_cast<std::size_t>(templateIndex)].slots[static_cast<std::size_t>(slot)];
    return Rect(tile.minX() + u.minX() * kTileWidth, tile.minY() + u.minY() * kTileHeight, u.width() * kTileWidth,
                u.height() * kTileHeight)
        .insetBy(kCellInset, kCellInset);
}

Rect LayoutBar::labelFrame(int templateIndex) {
    const Rect tile = tileRect(templateIndex);
    return Rect(tile.minX(), tile.maxY() + kLabelSpacing, kTileWidth, kHeight - tile.maxY() - kLabelSpacing);
}

LayoutBar::LayoutBar()
    : m_panel(platform::current().makePanel()), m_model(std::make_shared<LayoutBarModel>()),
      m_animator(platform::mainQueue()) {
    m_panel->setFrame(Rect(0, 0, width(), kHeight));
    // Above the zone preview a hovered slot shows, which may be opaque and
    // cover the bar.
    m_panel->setLevel(platform::panelLevel::kPopUp);
    // The pointer must reach the window being dragged underneath.
    m_panel->setIgnoresMouseEvents(true);
    m_panel->setOnAllDesktops(true);
    m_view = OverlayViews::current().makeLayoutBarView(m_model);
    m_panel->setContentView(m_view);
}

void LayoutBar::show(const platform::Screen& display) {
    if (m_screen && *m_screen == display && m_panel->isVisible()) return;
    m_screen = display;
    const Rect visible = Display::visibleFrameAX(display);
    // Sized in points, so that its tiles and names fit on a screen of any
    // scale; the hit test reads points back through the same scale.
    m_scale = Display::pointScale(display);
    const double w = width() * m_scale;
    m_axFrame = Rect(visible.midX() - w / 2, visible.minY() + kTopOffset * m_scale, w, kHeight * m_scale);
    const Rect target = Display::flip(m_axFrame);
    m_panel->setFrame(target.offsetBy(0, kSlideDistance * m_scale));
    m_panel->setAlpha(0);
    m_panel->orderFrontRegardless();
    if (m_model->hovered) {
        m_model->hovered.reset();
        m_view->setNeedsDisplay();
    }
    m_animator.animate(*m_panel, target, 1.0, kShowDuration, kCurve);
}

void LayoutBar::hide() {
    m_screen.reset();
    if (m_model->hovered) {
        m_model->hovered.reset();
        m_view->setNeedsDisplay();
    }
    if (!m_panel->isVisible()) return;
    // The animator is ours: its completions never outlive the bar. A fade
    // taken over by a later show or hide ends early and leaves the panel to it.
    m_animator.animate(*m_panel, std::nullopt, 0.0, kHideDuration, platform::TimingCurve::linear(), [this] {
        if (!m_screen && m_panel->alpha() == 0) m_panel->orderOut();
    });
}

std::optional<LayoutSlot> LayoutBar::slot(Point axPoint) const {
    const Point local{(axPoint.x - m_axFrame.minX()) / m_scale, (axPoint.y - m_axFrame.minY()) / m_scale};
    const auto& templates = LayoutTemplate::all();
    for (int i = 0; i < static_cast<int>(templates.size()); ++i) {
        if (!tileRect(i).insetBy(-kTileSlop, -kTileSlop).contains(local)) continue;
        const int slots = static_cast<int>(templates[static_cast<std::size_t>(i)].slots.size());
        for (int j = 0; j < slots; ++j)
            if (slotRect(i, j).insetBy(-kCellSlop, -kCellSlop).contains(local)) return LayoutSlot{i, j};
    }
    return std::nullopt;
}

void LayoutBar::highlight(std::optional<LayoutSlot> slot) {
    if (slot == m_model->hovered) return;
    m_model->hovered = slot;
    m_view->setNeedsDisplay();
}

} // namespace halvorin
