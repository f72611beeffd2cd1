// Drag snapping: the gesture from mouse-down to the drop.
#include "manipulation/DragSnapper.h"

#include "core/Geometry.h"
#include "core/LayoutTemplate.h"
#include "engine/Display.h"
#include "engine/Prefs.h"
#include "engine/WindowManager.h"
#include "manipulation/LayoutFill.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cmath>

namespace halvorin {

namespace {
Point pointer() { return platform::current().input().mouseLocation(); }

// An AppKit point in Accessibility coordinates: (x, H − y), H being the
// primary display's height.
Point accessibilityPoint(Point p) {
    auto screens = platform::screens().screens();
    double h = screens.empty() ? 0.0 : screens.front().frame.height();
    return {p.x, h - p.y};
}

bool setting(std::string_view key) { return platform::defaults().boolForKey(key); }
} // namespace

DragSnapper::DragSnapper() : m_self(this) {}

DragSnapper::~DragSnapper() {
    // Only hand the monitor back to the input that gave it, while it exists.
    if (m_monitor && platform::isInstalled() && &platform::current().input() == m_input)
        m_input->removeMonitor(*m_monitor);
}

void DragSnapper::start() {
    if (m_monitor) return;
    m_input = &platform::current().input();
    auto weak = m_self.handle();
    m_monitor = m_input->addGlobalMonitor(kEventMask, [weak](const platform::InputEvent& event) {
        if (auto* self = weak.lock()) self->handle(event);
    });
}

void DragSnapper::stop() {
    if (m_monitor) {
        if (m_input) m_input->removeMonitor(*m_monitor);
        m_monitor.reset();
    }
    fadePreviews();
    reset();
}

void DragSnapper::fadePreviews() {
    m_overlay.isVisible = false;
    m_overlay.fade(m_overlay.zone());
    m_overlay.fade(m_overlay.ghost());
}

void DragSnapper::handle(const platform::InputEvent& event) {
    switch (event.type) {
    case platform::EventType::leftMouseDown: mouseDown(event.location); break;
    case platform::EventType::leftMouseDragged: mouseDragged(); break;
    case platform::EventType::leftMouseUp: mouseUp(); break;
    default: break;
    }
}

void DragSnapper::reset() {
    m_lastPointer.reset();
    m_warp = Point{};
    m_anchor = Point{};
    m_heading = Point{};
    m_ownGrab.reset();
    m_handOver.reset();
    m_window.reset();
    m_startFrame.reset();
    m_moving = false;
    m_zone.reset();
    m_barSlot.reset();
    m_layoutBar.hide();
}

void DragSnapper::mouseDown(Point location) {
    reset();
    // Where the press happened, not where the pointer is by now: the hand,
    // or the window manager's move, may have gone on since.
    AXWindowRef window = AXWindow::at(accessibilityPoint(location));
    if (!window) return;
    // Dialogs, sheets and floating panels are never snapped.
    if (window->subrole() != platform::ax::kStandardWindow) return;
    m_window = window;
    m_startFrame = window->readFrame();
    // The way the pointer goes is taken from the press on.
    followPointer();
}

Point DragSnapper::handPointer() const {
    const Point p = m_lastPointer.value_or(pointer());
    return {p.x + m_warp.x, p.y + m_warp.y};
}

namespace {
// One axis of two pointer reads on one display that spans [min, max) on it.
// A jump across more than half the display onto the outermost pixel of the
// edge the pointer was going away from was the window manager's (one that
// switches workspaces at an edge warps the pointer across): the hand is on
// the last pixel of the edge it was going to. However far apart the reads
// are when motion comes in bursts, a hand does not turn and cross the
// display between two of them. Once warped, a jump back onto that edge
// takes the warp back (the window manager put the pointer there again).
void followAxis(double from, double to, double min, double max, double& anchor, double& heading, double& warp) {
    const double jump = to - from;
    if (std::abs(jump) > (max - min) / 2) {
        const double before = warp;
        if (warp == 0) {
            if (heading > 0 && to - min <= DragSnapper::kWarpLanding) warp = max - 1 - to;
            else if (heading < 0 && max - to <= DragSnapper::kWarpLanding) warp = min - to;
        } else if ((warp > 0 && jump > 0 && max - to <= DragSnapper::kWarpEdge) ||
                   (warp < 0 && jump < 0 && to - min <= DragSnapper::kWarpEdge)) {
            warp = 0;
        }
        if (warp != before) {
            // The hand goes on the way it went.
            anchor = to;
            return;
        }
    }
    // The way the pointer goes, taken over a stride: a shaking hand turns
    // a pixel or two and goes on.
    if (std::abs(to - anchor) >= DragSnapper::kWarpEdge) {
        heading = to > anchor ? 1 : -1;
        anchor = to;
    }
}
} // namespace

void DragSnapper::followPointer() {
    const Point now = pointer();
    if (m_lastPointer) {
        // Both on one display: a pointer that goes on to the next display
        // crosses no edge of either.
        auto display = Display::containingCocoaPoint(now);
        if (display && display == Display::containingCocoaPoint(*m_lastPointer)) {
            const Rect& f = display->frame;
            followAxis(m_lastPointer->x, now.x, f.minX(), f.maxX(), m_anchor.x, m_heading.x, m_warp.x);
            followAxis(m_lastPointer->y, now.y, f.minY(), f.maxY(), m_anchor.y, m_heading.y, m_warp.y);
        }
    } else {
        m_anchor = now;
    }
    m_lastPointer = now;
}

void DragSnapper::mouseDragged() {
    if (!m_window || !m_startFrame) return;
    followPointer();
    if (m_moving) {
        if (m_handOver) checkHandOver();
        if (m_ownGrab) {
            const Point p = accessibilityPoint(handPointer());
            m_window->step(Rect(p.x - m_ownGrab->x, p.y - m_ownGrab->y, m_ownSize.width, m_ownSize.height), false);
        }
        updateZone();
        return;
    }
    auto frame = m_window->readFrame();
    if (!frame) return;
    if (frame->size != m_startFrame->size) {
        // The user is resizing from an edge: this gesture never snaps.
        m_window.reset();
        return;
    }
    if (std::abs(frame->origin.x - m_startFrame->origin.x) > kMoveThreshold ||
        std::abs(frame->origin.y - m_startFrame->origin.y) > kMoveThreshold) {
        m_moving = true;
        restoreSizeIfSnapped(m_window, *frame);
        // Whatever the setting, the hand has the window now: a landing
        // judged late, or a correction of the snap's write, would take it
        // back to its tile or count it as snapped where the hand has it.
        WindowManager::shared().letGo(*m_window);
        updateZone();
    }
}

void DragSnapper::restoreSizeIfSnapped(const AXWindowRef& window, const Rect& frame) {
    if (!setting(Prefs::key::kRestoreSizeOnDragOut) || !m_startFrame) return;
    auto& manager = WindowManager::shared();
    // Judged by the frame at mouse-down: the window has already left its tile.
    auto restored = manager.unsnapFrame(*window, *m_startFrame);
    if (!restored) return;
    const Point hand = accessibilityPoint(handPointer()); // AppKit and Accessibility x agree
    double r = (hand.x - frame.minX()) / std::max(frame.width(), 1.0);
    // Pointer-derived, so written through no frame setter: the window
    // manager is moving the window for the drag, and a plain size change
    // would not outlast its next motion. The origin is a whole pixel, as the
    // desktop places it: a window left where it was put is then told from
    // one moved on since, as the hand goes on.
    const Rect out(std::round(hand.x - r * restored->width()), frame.minY(), restored->width(), restored->height());
    if (!window->setFrameDuringDrag(out)) {
        // The window manager let go of the window for the new size and did
        // not take it up again: the snapper moves it until the release.
        m_ownGrab = Point{hand.x - out.minX(), hand.y - out.minY()};
        m_ownSize = out.size;
    } else {
        m_handOver = HandOver{out, hand};
    }
    if (auto number = window->windowNumber()) manager.forget(*number);
}

void DragSnapper::checkHandOver() {
    const Point hand = accessibilityPoint(handPointer());
    const HandOver handOver = *m_handOver;
    if (std::max(std::abs(hand.x - handOver.hand.x), std::abs(hand.y - handOver.hand.y)) < kResumeDistance) return;
    m_handOver.reset();
    const Point grab{handOver.hand.x - handOver.frame.minX(), handOver.hand.y - handOver.frame.minY()};
    if (!m_window->resumeDesktopDrag(handOver.frame, grab)) {
        m_ownGrab = grab;
        m_ownSize = handOver.frame.size;
    }
}

bool DragSnapper::updateLayoutBar(Point p) {
    if (!setting(Prefs::key::kLayoutBar)) return false;
    std::optional<platform::Screen> display = Display::containingCocoaPoint(p);
    if (!display) display = m_layoutBar.screen();
    if (!display) return false;
    const Point q = accessibilityPoint(p);

    auto barShown = [this] { return m_layoutBar.panel().isVisible() && m_layoutBar.screen(); };
    const Rect& full = display->frame;
    const bool hot = p.y >= full.maxY() - kBarHotZoneDepth &&
                     std::abs(p.x - full.midX()) <= kBarHotZoneShare * full.width();
    if (hot && !barShown()) {
        fadePreviews();
        m_zone.reset();
        m_layoutBar.show(*display);
    }
    if (!barShown()) return false;

    if (auto slot = m_layoutBar.slot(q)) {
        m_layoutBar.highlight(slot);
        if (m_barSlot != slot) {
            // Only on a new slot: the frames are not worked out per event.
            const auto& layout = LayoutTemplate::all()[static_cast<std::size_t>(slot->templateIndex)];
            const auto rects = layout.rects(Display::visibleFrameAX(*m_layoutBar.screen()), WindowManager::gap());
            std::optional<Rect> start;
            if (!m_overlay.isVisible) start = m_window->readFrame();
            m_overlay.show(rects[static_cast<std::size_t>(slot->slot)], start, std::nullopt);
        }
        m_barSlot = slot;
        m_zone.reset();
        return true;
    }

    m_layoutBar.highlight(std::nullopt);
    m_barSlot.reset();
    const Rect bar = m_layoutBar.axFrame();
    const double top = Display::flip(m_layoutBar.screen()->frame).minY();
    const Rect keep = bar.insetBy(-kBarKeepMargin, -kBarKeepMargin)
                          .unionWith(Rect(bar.minX() - kBarKeepMargin, top, bar.width() + 2 * kBarKeepMargin, 1));
    // The hot zone keeps the bar too: on a display wider than about 1800
    // points it reaches past the area around the bar, which would close
    // the bar in the very event that opened it.
    if (keep.contains(q) || (hot && *display == *m_layoutBar.screen())) {
        // Nothing chosen, the bar stays open; the previews fade once, not
        // again with every event.
        fadePreviews();
        m_zone.reset();
        return true;
    }
    // Leaving in one stride from a slot: its preview goes with the bar.
    fadePreviews();
    m_layoutBar.hide();
    return false;
}

void DragSnapper::updateZone() {
    const Point p = handPointer();
    if (updateLayoutBar(p)) return;
    std::optional<WindowAction> zone;
    std::optional<Rect> target;
    Rect visible;
    if (auto display = Display::containingCocoaPoint(p)) {
        zone = Geometry::snapZone(p, display->frame, kEdge);
        if (zone) {
            // Targets always use the visible frame, though zones follow the full one.
            visible = Display::flip(display->visibleFrame);
            target = Geometry::rect(*zone, visible, Rect::zero(), WindowManager::gap());
        }
    }
    if (!target) {
        if (m_zone) {
            m_overlay.isVisible = false;
            m_overlay.fade(m_overlay.zone());
            m_overlay.fade(m_overlay.ghost());
        }
        m_zone.reset();
        return;
    }
    if (zone == m_zone) return;

    std::optional<Rect> ghost;
    if (setting(Prefs::key::kPickerAfterDrag))
        if (auto other = complement(*zone)) ghost = Geometry::rect(*other, visible, Rect::zero(), WindowManager::gap());
    std::optional<Rect> start;
    if (!m_overlay.isVisible) start = m_window->readFrame();
    m_overlay.show(*target, start, ghost);
    m_zone = zone;
}

void DragSnapper::mouseUp() {
    if (m_window && m_moving) followPointer();
    fadePreviews();
    if (m_moving && m_window && m_barSlot && m_layoutBar.screen()) {
        const LayoutSlot slot = *m_barSlot;
        const auto& layout = LayoutTemplate::all()[static_cast<std::size_t>(slot.templateIndex)];
        auto rects = layout.rects(Display::visibleFrameAX(*m_layoutBar.screen()), WindowManager::gap());
        const auto index = static_cast<std::size_t>(slot.slot);
        AXWindowRef window = m_window;
        // Like an edge drop, the drop and the fill hold what they need
        // themselves and outlive the snapper.
        platform::mainQueue().after(kDropDelay, [window, rects = std::move(rects), index] {
            WindowManager::shared().move({{window, rects[index]}}, true, SnapshotAnimator::Style::normal);
            platform::mainQueue().after(kFillDelay, [window, rects, index] { LayoutFill::run(rects, index, window); });
        });
    } else if (m_moving && m_window && m_zone) {
        if (auto display = Display::containingCocoaPoint(handPointer())) {
            auto weak = m_self.handle();
            AXWindowRef window = m_window;
            WindowAction action = *m_zone;
            platform::mainQueue().after(kDropDelay, [weak, window, action, display = *display] {
                // The window manager picks its display from the window's frame;
                // the callback gets the one under the pointer at the release.
                WindowManager::shared().perform(action, window);
                if (auto* self = weak.lock())
                    if (self->onSnap) self->onSnap(window, action, display);
            });
        }
    }
    reset();
}

} // namespace halvorin
