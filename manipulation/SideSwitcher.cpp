// The double tap of Control and the Switch pill: recognising taps, following
// the pointer over top bands, and the front-most window under a point.
#include "manipulation/SideSwitcher.h"

#include "engine/Display.h"
#include "engine/PanelFades.h"
#include "engine/SnapGroups.h"
#include "engine/WindowList.h"
#include "engine/WindowManager.h"
#include "picker/SnapPicker.h"
#include "platform/Platform.h"

#include <cmath>

namespace halvorin {

using platform::EventType;
namespace flag = platform::modifierFlag;

// --- DoubleTapControl

DoubleTapControl::DoubleTapControl() : m_self(this) {}

DoubleTapControl::~DoubleTapControl() = default;

void DoubleTapControl::start() {
    if (!m_monitors.empty()) return;
    platform::Input& input = m_monitors.input();
    auto weak = m_self.handle();
    auto flags = [weak](const platform::InputEvent& event) {
        if (auto* self = weak.lock()) self->flagsChanged(event);
    };
    m_monitors.add(input.addGlobalMonitor(platform::maskOf(EventType::flagsChanged), flags));
    m_monitors.add(input.addGlobalMonitor(kResetMask, [weak](const platform::InputEvent&) {
        if (auto* self = weak.lock()) self->reset();
    }));
    // While one of our windows has the keyboard (the picker), the changes
    // go to it rather than to the global monitor.
    m_monitors.add(input.addLocalMonitor(platform::maskOf(EventType::flagsChanged), flags));
}

void DoubleTapControl::stop() {
    m_monitors.removeAll();
    reset();
}

void DoubleTapControl::reset() {
    m_pressedAt.reset();
    m_lastTapAt.reset();
}

void DoubleTapControl::flagsChanged(const platform::InputEvent& event) {
    const std::uint64_t f = (event.modifierFlags & 0xFFFFFFFFu) & kCountedFlags;
    const double t = event.timestamp;
    if (f == flag::kControl) {
        m_pressedAt = t;
        return;
    }
    if (f != 0 || !m_pressedAt) {
        // Another combination, or a release without a timed press.
        reset();
        return;
    }
    const double held = t - *m_pressedAt;
    m_pressedAt.reset();
    if (!(held <= kLongestHold)) {
        m_lastTapAt.reset();
        return;
    }
    if (!m_lastTapAt) {
        m_lastTapAt = t;
        return;
    }
    if (t - *m_lastTapAt <= kLongestGap) {
        m_lastTapAt.reset();
        if (onDoubleTap) onDoubleTap();
        return;
    }
    // Too late for a pair: this tap opens the next one.
    m_lastTapAt = t;
}

// --- SwitchButton

namespace {

// An AppKit point in Accessibility coordinates: (x, H − y), H being the
// first display's height.
Point accessibilityPoint(Point p) {
    auto screens = platform::screens().screens();
    const double h = screens.empty() ? 0.0 : screens.front().frame.height();
    return {p.x, h - p.y};
}

} // namespace

SwitchButton::SwitchButton() : m_panel(platform::current().makePanel()), m_self(this) {
    m_panel->setFrame(Rect(0, 0, kWidth, kHeight));
    m_panel->setLevel(platform::panelLevel::kFloating);
    // The pill takes clicks; the panel never takes the focus, so the window
    // beneath keeps it.
    m_panel->setIgnoresMouseEvents(false);
    m_panel->setOnAllDesktops(true);
    auto weak = m_self.handle();
    m_view = OverlayViews::current().makeSwitchPillView(
        std::make_shared<const SwitchPillLook>(),
        [weak] {
            if (auto* self = weak.lock()) self->clicked();
        },
        [weak] {
            if (auto* self = weak.lock()) self->dragged();
        });
    m_panel->setContentView(m_view);
}

SwitchButton::~SwitchButton() { cancelHide(); }

void SwitchButton::start() {
    if (!m_monitors.empty()) return;
    platform::Input& input = m_monitors.input();
    auto weak = m_self.handle();
    // Pointer motion comes as hover: at most once per check interval and
    // once more where the pointer rests, so the pill also appears where a
    // quick pointer stops.
    m_monitors.add(input.addHoverMonitor(kCheckInterval, [weak](const platform::InputEvent& event) {
        if (auto* self = weak.lock()) self->hovered(event);
    }));
    m_monitors.add(input.addGlobalMonitor(kEventMask, [weak](const platform::InputEvent& event) {
        if (auto* self = weak.lock()) self->handle(event);
    }));
}

void SwitchButton::stop() {
    m_monitors.removeAll();
    hide(false);
}

void SwitchButton::handle(const platform::InputEvent&) {
    // A click or a drag in another program's window.
    hide(true);
}

void SwitchButton::hovered(const platform::InputEvent& event) {
    // Hover already comes at most once per interval; this keeps the bound
    // whatever delivers it.
    if (m_lastCheck && event.timestamp - *m_lastCheck < kCheckInterval) return;
    const Point p = accessibilityPoint(event.location);
    if (std::abs(p.x - m_lastPoint.x) + std::abs(p.y - m_lastPoint.y) < kLeastMove) return;
    m_lastCheck = event.timestamp;
    m_lastPoint = p;
    check(p);
}

bool SwitchButton::fullyShown() const { return m_panel->isVisible() && m_panel->contentAlpha() == 1; }

void SwitchButton::check(Point p) {
    if (SnapPicker::shared().panel()) {
        hide(false);
        return;
    }
    if (fullyShown()) {
        const Rect keep = Display::flip(m_panel->frame()).insetBy(-kKeepMargin, -kKeepMargin);
        if (keep.contains(p)) {
            cancelHide();
            return;
        }
    }
    const auto w = topWindow(p);
    if (!w || !(p.y - w->frame.minY() <= kBand)) {
        scheduleHide();
        return;
    }
    if (!WindowManager::shared().isTiled(w->frame) && !SnapGroups::shared().isGrouped(w->id)) {
        scheduleHide();
        return;
    }
    cancelHide();
    if (m_current && m_current->id == w->id && m_current->frame == w->frame && m_panel->isVisible()) return;
    m_current = w;
    show(w->frame);
}

void SwitchButton::show(const Rect& r) {
    // Sized in points, so that its text fits on a screen of any scale.
    const double s = Display::pointScaleAt(r);
    const double width = kWidth * s;
    const Rect pill = Display::flip(Rect(r.midX() - width / 2, r.minY() + kTopInset * s, width, kHeight * s));
    if (fullyShown()) {
        // Jumps to the next window, or follows a moved one, without a fade.
        m_panel->setFrame(pill);
        if (m_view) m_view->setNeedsDisplay();
        return;
    }
    m_panel->setFrame(pill);
    PanelFades::fadeIn(*m_panel, kSlideFromBelow, kFadeInDuration);
}

void SwitchButton::hide(bool animated) {
    cancelHide();
    m_current.reset();
    if (!m_panel->isVisible()) return;
    if (!animated) {
        m_panel->orderOut();
        return;
    }
    auto weak = m_self.handle();
    PanelFades::fadeOut(*m_panel, kFadeOutDuration, [weak] {
        // Shown again during the fade: it stays.
        auto* self = weak.lock();
        if (self && !self->m_current) self->m_panel->orderOut();
    });
}

void SwitchButton::scheduleHide() {
    if (!m_panel->isVisible() || m_hideTimer) return;
    auto weak = m_self.handle();
    m_hideTimer = platform::mainQueue().after(kHideDelay, [weak] {
        auto* self = weak.lock();
        if (!self) return;
        self->m_hideTimer.reset();
        self->hide(true);
    });
}

void SwitchButton::cancelHide() {
    if (!m_hideTimer) return;
    if (platform::isInstalled()) platform::mainQueue().cancel(*m_hideTimer);
    m_hideTimer.reset();
}

AXWindowRef SwitchButton::windowUnderPill() const {
    if (!m_current) return {};
    const TopWindow target = *m_current;
    std::optional<platform::RunningApplication> app;
    for (const auto& candidate : platform::workspace().runningApplications())
        if (candidate.pid == target.pid) {
            app = candidate;
            break;
        }
    if (!app) return {};
    for (const AXWindowRef& window : AXWindow::windows(*app)) {
        if (!window) continue;
        auto number = window->windowNumber();
        if (number && *number != 0 && *number == target.id) return window;
    }
    return {};
}

void SwitchButton::clicked() {
    // A window that is gone: nothing happens and the pill stays.
    const AXWindowRef window = windowUnderPill();
    if (!window) return;
    hide(false);
    if (onClick) onClick(window);
}

void SwitchButton::dragged() {
    // The pill covers the middle of the title bar, where users grab a
    // window to move it: the move goes on as the desktop's own, as if the
    // press had been on the title bar.
    const AXWindowRef window = windowUnderPill();
    hide(false);
    if (window) window->beginDesktopDrag();
}

std::optional<TopWindow> SwitchButton::topWindow(Point p) {
    const auto& list = WindowList::onScreen();
    const std::int64_t own = platform::workspace().ownPid();
    for (const platform::WindowInfo& entry : list) {
        if (!entry.ownerPid || *entry.ownerPid == own) continue;
        if (!entry.bounds || !entry.bounds->contains(p)) continue;
        if (entry.layer && *entry.layer == platform::layer::kNormal) {
            if (!entry.number) return std::nullopt;
            return TopWindow{static_cast<std::uint32_t>(*entry.number), static_cast<std::int32_t>(*entry.ownerPid),
                             *entry.bounds};
        }
        // Another layer: look through a screen-sized overlay, stop at anything smaller.
        const double area = entry.bounds->width() * entry.bounds->height();
        bool overlay = false;
        for (const auto& screen : platform::screens().screens())
            if (area >= kOverlayShare * screen.frame.width() * screen.frame.height()) overlay = true;
        if (!overlay) return std::nullopt;
    }
    return std::nullopt;
}

} // namespace halvorin
