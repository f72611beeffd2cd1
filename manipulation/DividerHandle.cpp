// The seam handle: finding the seam under the pointer, showing and hiding the
// handle, its gestures and hit areas, and the resizing, even split and swap
// it performs on the two windows.
#include "manipulation/DividerHandle.h"

#include "core/LinkedEdges.h"
#include "engine/Display.h"
#include "engine/PairMemory.h"
#include "engine/PanelFades.h"
#include "engine/SnapGroups.h"
#include "engine/WindowManager.h"
#include "manipulation/OverlayViews.h"
#include "manipulation/SideSwitcher.h"
#include "picker/SnapPicker.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace halvorin {

using platform::EventType;

// --- HandleModel

HandleModel::HandleModel() : m_self(this) {}

void HandleModel::grow() {
    if (m_growTimer && platform::isInstalled()) platform::mainQueue().cancel(*m_growTimer);
    m_growTimer.reset();
    m_grown = false;
    m_growAnimated = false;
    if (onChange) onChange();
    auto weak = m_self.handle();
    m_growTimer = platform::mainQueue().after(0, [weak] {
        auto* self = weak.lock();
        if (!self) return;
        self->m_growTimer.reset();
        self->m_growAnimated = !platform::workspace().reduceMotion();
        self->m_grown = true;
        if (self->onChange) self->onChange();
    });
}

// --- HandleView

HandleView::HandleView(std::shared_ptr<HandleModel> model) : m_model(std::move(model)) {}

void HandleView::call(const std::function<void()>& callback) {
    // A callback may hide the handle and replace callbacks: run a copy.
    auto copy = callback;
    if (copy) copy();
}

bool HandleView::inSwapDisc(Point local, Size bounds) {
    const double dx = local.x - bounds.width / 2, dy = local.y - bounds.height / 2;
    return dx * dx + dy * dy <= kDiscRadius * kDiscRadius;
}

bool HandleView::inBand(Point local, Size bounds) const {
    if (local.x < 0 || local.y < 0 || local.x > bounds.width || local.y > bounds.height) return false;
    return m_model->vertical() ? std::abs(local.x - bounds.width / 2) <= kBandHalfWidth
                               : std::abs(local.y - bounds.height / 2) <= kBandHalfWidth;
}

HandleView::Cursor HandleView::pointerMoved(Point local, Size bounds) {
    const bool onDisc = inSwapDisc(local, bounds);
    m_model->setHoveringSwap(onDisc);
    if (onDisc) return Cursor::pointingHand;
    return m_model->vertical() ? Cursor::resizeLeftRight : Cursor::resizeUpDown;
}

void HandleView::pointerExited() { m_model->setHoveringSwap(false); }

void HandleView::mouseDown(Point local, Size bounds, int clickCount, Point screen) {
    m_swapPressed = false;
    // A handle on its way out no longer stands for its windows: a second
    // click arriving during the fade would act on frames that are moving.
    if (m_model->leaving()) return;
    if (inSwapDisc(local, bounds)) {
        // The swap waits for the release; only a single click swaps, so a
        // double-click does not exchange the windows twice.
        m_swapPressed = clickCount == 1;
        return;
    }
    if (clickCount == 2) {
        call(onDoubleClick);
        return;
    }
    m_downAt = screen;
    call(onDragBegan);
}

void HandleView::mouseDragged(Point screen) {
    if (!m_downAt) return;
    const Size translation{screen.x - m_downAt->x, screen.y - m_downAt->y};
    auto copy = onDrag;
    if (copy) copy(translation);
}

void HandleView::mouseUp(Point local, Size bounds) {
    const bool swapPressed = m_swapPressed;
    m_swapPressed = false;
    if (m_downAt) {
        // Even a click without motion ends its drag.
        m_downAt.reset();
        call(onDragEnded);
        return;
    }
    if (swapPressed && !m_model->leaving() && inSwapDisc(local, bounds)) call(onSwap);
}

bool HandleView::accessibilityPress() {
    if (m_model->leaving()) return false;
    call(onSwap);
    return true;
}

// --- DividerHandle

namespace {

// An AppKit point in Accessibility coordinates: (x, H − y), H being the
// first display's height.
Point accessibilityPoint(Point p) {
    auto screens = platform::screens().screens();
    const double h = screens.empty() ? 0.0 : screens.front().frame.height();
    return {p.x, h - p.y};
}

std::optional<std::string> bundleIdentifier(const AXWindow& window) {
    for (const auto& app : platform::workspace().runningApplications())
        if (app.pid == window.pid()) {
            if (app.bundleIdentifier.empty()) return std::nullopt;
            return app.bundleIdentifier;
        }
    return std::nullopt;
}

// The window's frame when its position and size can both be read.
std::optional<Rect> frameOf(const AXWindow& window) {
    auto position = window.position();
    auto size = window.size();
    if (!position || !size) return std::nullopt;
    return Rect(*position, *size);
}

} // namespace

DividerHandle::DividerHandle()
    : m_model(std::make_shared<HandleModel>()), m_handleView(std::make_shared<HandleView>(m_model)),
      m_panel(platform::current().makePanel()), m_self(this) {
    m_panel->setFrame(Rect(0, 0, kThickness, kInitialLength));
    m_panel->setLevel(platform::panelLevel::kFloating);
    // The handle takes clicks on its bar and button; the panel never takes
    // the focus, so the windows keep theirs.
    m_panel->setIgnoresMouseEvents(false);
    m_panel->setOnAllDesktops(true);

    auto weak = m_self.handle();
    m_handleView->onDragBegan = [weak] {
        if (auto* self = weak.lock()) self->beginDrag();
    };
    m_handleView->onDrag = [weak](Size t) {
        if (auto* self = weak.lock()) self->drag(t);
    };
    m_handleView->onDragEnded = [weak] {
        if (auto* self = weak.lock()) self->endDrag();
    };
    m_handleView->onDoubleClick = [weak] {
        if (auto* self = weak.lock()) self->equalize();
    };
    m_handleView->onSwap = [weak] {
        if (auto* self = weak.lock()) self->swap();
    };
    m_view = OverlayViews::current().makeDividerHandleView(m_handleView);
    m_panel->setContentView(m_view);
    m_model->onChange = [weak] {
        auto* self = weak.lock();
        if (self && self->m_view) self->m_view->setNeedsDisplay();
    };
}

DividerHandle::~DividerHandle() {
    cancelHide();
    m_model->onChange = nullptr;
}

void DividerHandle::start() {
    if (!m_monitors.empty()) return;
    platform::Input& input = m_monitors.input();
    auto weak = m_self.handle();
    // Pointer motion comes as hover: at most once per check interval and
    // once more where the pointer rests, so the handle also appears where a
    // quick pointer stops on the seam.
    m_monitors.add(input.addHoverMonitor(kCheckInterval, [weak](const platform::InputEvent& event) {
        if (auto* self = weak.lock()) self->hovered(event);
    }));
    m_monitors.add(input.addGlobalMonitor(kEventMask, [weak](const platform::InputEvent&) {
        auto* self = weak.lock();
        if (self && !self->m_dragging) self->hide();
    }));
}

void DividerHandle::stop() {
    m_monitors.removeAll();
    // A drag cut short here keeps the frames it wrote, remembers nothing,
    // and does not hold the handle on screen with no one left to hide it.
    if (m_dragging) {
        m_dragging = false;
        m_dragStart.reset();
        m_model->setActive(false);
    }
    hide();
}

void DividerHandle::hovered(const platform::InputEvent& event) {
    if (m_dragging) return;
    if (SnapGroups::shared().groups.empty()) return;
    // Hover already comes at most once per interval; this keeps the bound
    // whatever delivers it.
    if (m_lastCheck && event.timestamp - *m_lastCheck < kCheckInterval) return;
    m_lastCheck = event.timestamp;
    check(accessibilityPoint(event.location));
}

bool DividerHandle::fullyShown() const { return m_panel->isVisible() && m_panel->contentAlpha() == 1; }

void DividerHandle::check(Point p) {
    if (SnapPicker::shared().panel()) {
        hide();
        return;
    }
    if (fullyShown()) {
        const Rect keep = Display::flip(m_panel->frame()).insetBy(-kKeepMargin, -kKeepMargin);
        if (keep.contains(p)) {
            cancelHide();
            return;
        }
    }
    const double now = platform::mainQueue().now();
    if (now - m_cacheTime >= kCacheLifetime) m_cachedFrames.clear();
    const auto b = borderNear(p, now);
    if (now - m_cacheTime >= kCacheLifetime) m_cacheTime = now;
    if (!b) {
        scheduleHide();
        return;
    }
    // The pointer may be over either window's edge, or over the desktop
    // showing through the gap; any other window there covers the seam.
    if (const auto w = SwitchButton::topWindow(p)) {
        const auto firstNumber = b->first->windowNumber();
        const auto secondNumber = b->second->windowNumber();
        const bool pairMember = (firstNumber && *firstNumber == w->id) || (secondNumber && *secondNumber == w->id);
        if (!pairMember) {
            scheduleHide();
            return;
        }
    }
    cancelHide();
    m_border = b;
    show(*b, b->vertical ? p.y : p.x);
}

std::vector<DividerHandle::Member> DividerHandle::framesOf(const SnapGroup& group, bool cacheFresh) {
    std::vector<Member> members;
    for (const AXWindowRef& window : group.members) {
        if (!window) continue;
        const auto number = window->windowNumber();
        if (!number || *number == 0) continue;
        if (cacheFresh) {
            if (auto it = m_cachedFrames.find(*number); it != m_cachedFrames.end()) {
                members.push_back({window, it->second});
                continue;
            }
        }
        if (auto frame = window->readFrame()) {
            m_cachedFrames[*number] = *frame;
            members.push_back({window, *frame});
        } else {
            m_cachedFrames.erase(*number);
        }
    }
    return members;
}

std::optional<DividerHandle::Border> DividerHandle::seamBetween(const Member& a, const Member& b, Point p,
                                                                double tolerance) {
    const LinkedEdges e = LinkedEdges::between(a.frame, b.frame, tolerance);
    if (e.contains(LinkedEdges::right)) {
        const double x = (a.frame.maxX() + b.frame.minX()) / 2;
        const double start = std::max(a.frame.minY(), b.frame.minY());
        const double end = std::min(a.frame.maxY(), b.frame.maxY());
        if (std::abs(p.x - x) <= kSeamReach && start <= p.y && p.y <= end)
            return Border{a.window, b.window, true, x, start, end};
    } else if (e.contains(LinkedEdges::bottom)) {
        const double y = (a.frame.maxY() + b.frame.minY()) / 2;
        const double start = std::max(a.frame.minX(), b.frame.minX());
        const double end = std::min(a.frame.maxX(), b.frame.maxX());
        if (std::abs(p.y - y) <= kSeamReach && start <= p.x && p.x <= end)
            return Border{a.window, b.window, false, y, start, end};
    }
    return std::nullopt;
}

std::optional<DividerHandle::Border> DividerHandle::borderNear(Point p, double now) {
    const double tolerance = WindowManager::gap() + kLinkSlack;
    const bool cacheFresh = now - m_cacheTime < kCacheLifetime;
    // Only a window's right and bottom neighbours are looked at, so each
    // seam is found once, with the left or upper window first.
    for (const SnapGroupRef& group : SnapGroups::shared().groups) {
        if (!group) continue;
        const std::vector<Member> members = framesOf(*group, cacheFresh);
        for (const Member& a : members)
            for (const Member& b : members) {
                if (a.window->sameElement(*b.window)) continue;
                if (auto seam = seamBetween(a, b, p, tolerance)) return seam;
            }
    }
    return std::nullopt;
}

void DividerHandle::show(const Border& b, double along) {
    const double length = std::max(1.0, b.spanEnd - b.spanStart);
    // Its length follows the seam; its thickness is in points, so that its
    // knob fits on a screen of any scale.
    const Rect seam = b.vertical ? Rect(b.position, b.spanStart, 0, length) : Rect(b.spanStart, b.position, length, 0);
    const double thickness = kThickness * Display::pointScaleAt(seam);
    const Rect ax = b.vertical ? Rect(b.position - thickness / 2, b.spanStart, thickness, length)
                               : Rect(b.spanStart, b.position - thickness / 2, length, thickness);
    const Rect f = Display::flip(ax).integral();
    m_wanted = true;
    m_model->setLeaving(false);
    if (fullyShown() && m_panel->frame() == f) return;
    const bool wasShown = fullyShown();
    m_model->setVertical(b.vertical);
    m_panel->setFrame(f);
    if (m_view) m_view->setNeedsDisplay();
    m_model->setShimmering(!platform::workspace().reduceMotion());
    // Already up: it only moved or changed length, without a new entrance.
    if (wasShown) return;
    m_model->setAnchor(std::clamp((along - b.spanStart) / length, 0.0, 1.0));
    m_model->grow();
    PanelFades::fadeIn(*m_panel, 0, kFadeInDuration);
}

void DividerHandle::hide() {
    cancelHide();
    if (!m_panel->isVisible() || m_dragging) return;
    m_wanted = false;
    m_model->setLeaving(true);
    auto weak = m_self.handle();
    PanelFades::fadeOut(*m_panel, kFadeOutDuration, [weak] {
        auto* self = weak.lock();
        // Asked to show again during the fade: it stays.
        if (!self || self->m_wanted) return;
        self->m_panel->orderOut();
        self->m_model->setShimmering(false);
        self->m_border.reset();
    });
}

void DividerHandle::scheduleHide() {
    if (!m_panel->isVisible() || m_hideTimer || m_dragging) return;
    auto weak = m_self.handle();
    m_hideTimer = platform::mainQueue().after(kHideDelay, [weak] {
        auto* self = weak.lock();
        if (!self) return;
        self->m_hideTimer.reset();
        self->hide();
    });
}

void DividerHandle::cancelHide() {
    if (!m_hideTimer) return;
    if (platform::isInstalled()) platform::mainQueue().cancel(*m_hideTimer);
    m_hideTimer.reset();
}

void DividerHandle::beginDrag() {
    if (!m_border) return;
    const auto first = frameOf(*m_border->first);
    const auto second = frameOf(*m_border->second);
    if (!first || !second) return;
    cancelHide();
    m_dragging = true;
    m_model->setActive(true);
    m_dragStart = DragStart{*first, *second, m_panel->frame()};
}

void DividerHandle::drag(Size t) {
    if (!m_border || !m_dragStart) return;
    const Rect& f1 = m_dragStart->first;
    const Rect& f2 = m_dragStart->second;
    const Rect& p = m_dragStart->panel;
    // Every report starts from the frames at the press, so rounding never adds up.
    Rect first, second;
    Point panelOrigin;
    if (m_border->vertical) {
        double d = t.width;
        if (d <= kMinimumPane - f1.width()) d = kMinimumPane - f1.width();
        // When both panes cannot keep their minimum, the second one does.
        d = std::min(d, f2.width() - kMinimumPane);
        first = Rect(f1.minX(), f1.minY(), f1.width() + d, f1.height());
        second = Rect(f2.minX() + d, f2.minY(), f2.width() - d, f2.height());
        panelOrigin = {p.minX() + d, p.minY()};
    } else {
        // The screen's y grows up, window frames grow down.
        double d = -t.height;
        if (d <= kMinimumPane - f1.height()) d = kMinimumPane - f1.height();
        d = std::min(d, f2.height() - kMinimumPane);
        first = Rect(f1.minX(), f1.minY(), f1.width(), f1.height() + d);
        second = Rect(f2.minX(), f2.minY() + d, f2.width(), f2.height() - d);
        panelOrigin = {p.minX(), p.minY() - d};
    }
    m_border->first->setFrame(first.integral());
    m_border->second->setFrame(second.integral());
    m_panel->setFrame(Rect(panelOrigin, p.size));
}

void DividerHandle::endDrag() {
    // Only a drag that began (its windows could be read) resizes anything,
    // and only such a drag leaves a ratio behind.
    const bool began = m_dragStart.has_value();
    m_dragging = false;
    m_model->setActive(false);
    m_dragStart.reset();
    if (began) rememberRatio();
}

void DividerHandle::rememberRatio() {
    if (!m_border) return;
    const auto first = frameOf(*m_border->first);
    const auto second = frameOf(*m_border->second);
    if (!first || !second) return;
    // The first pane's share of the pair's whole extent, gap included.
    const double ratio = m_border->vertical ? first->width() / std::max(1.0, second->maxX() - first->minX())
                                            : first->height() / std::max(1.0, second->maxY() - first->minY());
    PairMemory::setRatio(ratio, bundleIdentifier(*m_border->first), bundleIdentifier(*m_border->second),
                         m_border->vertical ? PairMemory::Seam::vertical : PairMemory::Seam::horizontal);
}

void DividerHandle::equalize() {
    if (!m_border) return;
    const auto f1 = frameOf(*m_border->first);
    const auto f2 = frameOf(*m_border->second);
    if (!f1 || !f2) return;
    Rect first, second;
    if (m_border->vertical) {
        const double g = f2->minX() - f1->maxX();
        const double half = (f2->maxX() - f1->minX() - g) / 2;
        first = Rect(f1->minX(), f1->minY(), half, f1->height());
        second = Rect(f1->minX() + half + g, f2->minY(), half, f2->height());
    } else {
        const double g = f2->minY() - f1->maxY();
        const double half = (f2->maxY() - f1->minY() - g) / 2;
        first = Rect(f1->minX(), f1->minY(), f1->width(), half);
        second = Rect(f2->minX(), f1->minY() + half + g, f2->width(), half);
    }
    const Border b = *m_border;
    WindowManager::shared().move({{b.first, first.integral()}, {b.second, second.integral()}}, false,
                                 SnapshotAnimator::Style::normal);
    // An even split forgets the pair's ratio.
    PairMemory::setRatio(0.5, bundleIdentifier(*b.first), bundleIdentifier(*b.second),
                         b.vertical ? PairMemory::Seam::vertical : PairMemory::Seam::horizontal);
    hide();
}

void DividerHandle::swap() {
    if (!m_border) return;
    const Border b = *m_border;
    WindowManager::shared().swap(b.first, b.second);
    hide();
}

} // namespace halvorin
