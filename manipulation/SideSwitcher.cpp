// The double tap of Control and the Switch pill: recognising taps, following
// the pointer over top bands, and the front-most window under a point.
#include "manipulation/SideSwitcher.h"

#include "engine/Display.h"
#include "engine/PanelFades.h"
#include "engine/SnapGroups.h"
#include "engine/WindowList.h"
#include "engine/WindowManager.h"
#include "platform/Platform.h"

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

HoverPanel::Timing hoverTiming() {
    HoverPanel::Timing t;
    t.checkInterval = SwitchButton::kCheckInterval;
    t.leastMove = SwitchButton::kLeastMove;
    t.keepMargin = SwitchButton::kKeepMargin;
    t.hideDelay = SwitchButton::kHideDelay;
    t.fadeOutDuration = SwitchButton::kFadeOutDuration;
    t.fadeForPicker = false;
    t.hideMask = SwitchButton::kEventMask;
    return t;
}

} // namespace

SwitchButton::SwitchButton() : m_hover(hoverTiming(), Rect(0, 0, kWidth, kHeight)), m_self(this) {
    auto weak = m_self.handle();
    m_hover.follow = [weak](Point p) {
        auto* self = weak.lock();
        return self && self->follow(p);
    };
    m_hover.leaving = [weak] {
        if (auto* self = weak.lock()) self->m_current.reset();
    };
    m_view = OverlayViews::current().makeSwitchPillView(
        std::make_shared<const SwitchPillLook>(),
        [weak] {
            if (auto* self = weak.lock()) self->clicked();
        },
        [weak] {
            if (auto* self = weak.lock()) self->dragged();
        });
    panel().setContentView(m_view);
}

SwitchButton::~SwitchButton() { m_hover.cancelHide(); }

void SwitchButton::start() { m_hover.start(); }

void SwitchButton::stop() {
    m_hover.stop();
    m_hover.hide(false);
}

bool SwitchButton::follow(Point p) {
    const auto w = topWindow(p);
    if (!w || !(p.y - w->frame.minY() <= kBand)) return false;
    if (!WindowManager::shared().isTiled(w->frame) && !SnapGroups::shared().isGrouped(w->id)) return false;
    if (m_current && m_current->id == w->id && m_current->frame == w->frame && panel().isVisible()) return true;
    m_current = w;
    show(w->frame);
    return true;
}

void SwitchButton::show(const Rect& r) {
    // Sized in points, so that its text fits on a screen of any scale.
    const double s = Display::pointScaleAt(r);
    const double width = kWidth * s;
    const Rect pill = Display::flip(Rect(r.midX() - width / 2, r.minY() + kTopInset * s, width, kHeight * s));
    m_hover.shown();
    if (m_hover.fullyShown()) {
        // Jumps to the next window, or follows a moved one, without a fade.
        panel().setFrame(pill);
        if (m_view) m_view->setNeedsDisplay();
        return;
    }
    panel().setFrame(pill);
    PanelFades::fadeIn(panel(), kSlideFromBelow, kFadeInDuration);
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
    m_hover.hide(false);
    if (onClick) onClick(window);
}

void SwitchButton::dragged() {
    // The pill covers the middle of the title bar, where users grab a
    // window to move it: the move goes on as the desktop's own, as if the
    // press had been on the title bar.
    const AXWindowRef window = windowUnderPill();
    m_hover.hide(false);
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
