// The hover overlays' shared life cycle: bounded looks, the keep margin, the
// delayed hide and the fades out.
#include "manipulation/HoverPanel.h"

#include "engine/Display.h"
#include "engine/PanelFades.h"
#include "picker/SnapPicker.h"
#include "platform/Platform.h"

#include <cmath>

namespace halvorin {

namespace {

// An AppKit point in Accessibility coordinates: (x, H − y), H being the
// first display's height.
Point accessibilityPoint(Point p) {
    auto screens = platform::screens().screens();
    const double h = screens.empty() ? 0.0 : screens.front().frame.height();
    return {p.x, h - p.y};
}

} // namespace

HoverPanel::HoverPanel(const Timing& timing, Rect initial)
    : m_timing(timing), m_panel(platform::current().makePanel()), m_self(this) {
    m_panel->setFrame(initial);
    m_panel->setLevel(platform::panelLevel::kFloating);
    // The panel takes clicks; it never takes the focus, so the windows
    // beneath keep theirs.
    m_panel->setIgnoresMouseEvents(false);
    m_panel->setOnAllDesktops(true);
}

HoverPanel::~HoverPanel() { cancelHide(); }

void HoverPanel::start() {
    if (!m_monitors.empty()) return;
    platform::Input& input = m_monitors.input();
    auto weak = m_self.handle();
    // Pointer motion comes as hover: at most once per check interval and
    // once more where the pointer rests, so the panel also appears where a
    // quick pointer stops.
    m_monitors.add(input.addHoverMonitor(m_timing.checkInterval, [weak](const platform::InputEvent& event) {
        if (auto* self = weak.lock()) self->hovered(event);
    }));
    // A click (or drag) in another program's window.
    m_monitors.add(input.addGlobalMonitor(m_timing.hideMask, [weak](const platform::InputEvent&) {
        if (auto* self = weak.lock()) self->hide(true);
    }));
}

void HoverPanel::stop() { m_monitors.removeAll(); }

void HoverPanel::hovered(const platform::InputEvent& event) {
    if (listening && !listening()) return;
    // Hover already comes at most once per interval; this keeps the bound
    // whatever delivers it.
    if (m_lastCheck && event.timestamp - *m_lastCheck < m_timing.checkInterval) return;
    const Point p = accessibilityPoint(event.location);
    if (std::abs(p.x - m_lastPoint.x) + std::abs(p.y - m_lastPoint.y) < m_timing.leastMove) return;
    m_lastCheck = event.timestamp;
    m_lastPoint = p;
    check(p);
}

bool HoverPanel::fullyShown() const { return m_panel->isVisible() && m_panel->contentAlpha() == 1; }

void HoverPanel::check(Point p) {
    if (SnapPicker::shared().panel()) {
        hide(m_timing.fadeForPicker);
        return;
    }
    if (fullyShown()) {
        const Rect keep = Display::flip(m_panel->frame()).insetBy(-m_timing.keepMargin, -m_timing.keepMargin);
        if (keep.contains(p)) {
            cancelHide();
            return;
        }
    }
    if (follow && follow(p)) cancelHide();
    else scheduleHide();
}

void HoverPanel::hide(bool animated) {
    cancelHide();
    if (!m_panel->isVisible() || isHeld()) return;
    m_wanted = false;
    if (leaving) leaving();
    if (!animated) {
        m_panel->orderOut();
        if (gone) gone();
        return;
    }
    auto weak = m_self.handle();
    PanelFades::fadeOut(*m_panel, m_timing.fadeOutDuration, [weak] {
        auto* self = weak.lock();
        // Shown again during the fade: it stays.
        if (!self || self->m_wanted) return;
        self->m_panel->orderOut();
        if (self->gone) self->gone();
    });
}

void HoverPanel::scheduleHide() {
    if (!m_panel->isVisible() || m_hideTimer || isHeld()) return;
    auto weak = m_self.handle();
    m_hideTimer = platform::mainQueue().after(m_timing.hideDelay, [weak] {
        auto* self = weak.lock();
        if (!self) return;
        self->m_hideTimer.reset();
        self->hide(true);
    });
}

void HoverPanel::cancelHide() {
    if (!m_hideTimer) return;
    if (platform::isInstalled()) platform::mainQueue().cancel(*m_hideTimer);
    m_hideTimer.reset();
}

} // namespace halvorin
