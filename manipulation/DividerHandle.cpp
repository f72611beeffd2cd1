// The seam handle's controller: showing the handle on the seam under the
// pointer, and the resizing, even split and swap it performs on the two
// windows.
#include "manipulation/DividerHandle.h"

#include "engine/Display.h"
#include "engine/PairMemory.h"
#include "engine/PanelFades.h"
#include "engine/SnapGroups.h"
#include "engine/WindowManager.h"
#include "manipulation/OverlayViews.h"
#include "manipulation/SideSwitcher.h"
#include "platform/Platform.h"

#include <algorithm>
#include <string>

namespace halvorin {

namespace {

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

namespace {

HoverPanel::Timing hoverTiming() {
    HoverPanel::Timing t;
    t.checkInterval = DividerHandle::kCheckInterval;
    t.keepMargin = DividerHandle::kKeepMargin;
    t.hideDelay = DividerHandle::kHideDelay;
    t.fadeOutDuration = DividerHandle::kFadeOutDuration;
    t.fadeForPicker = true;
    t.hideMask = DividerHandle::kEventMask;
    return t;
}

} // namespace

DividerHandle::DividerHandle()
    : m_model(std::make_shared<HandleModel>()), m_handleView(std::make_shared<HandleView>(m_model)),
      m_hover(hoverTiming(), Rect(0, 0, kThickness, kInitialLength)), m_self(this) {
    auto weak = m_self.handle();
    // Only seams of snap groups, and none while the handle is dragged.
    m_hover.listening = [weak] {
        auto* self = weak.lock();
        return self && !self->m_dragging && !SnapGroups::shared().groups.empty();
    };
    m_hover.follow = [weak](Point p) {
        auto* self = weak.lock();
        return self && self->follow(p);
    };
    m_hover.held = [weak] {
        auto* self = weak.lock();
        return self && self->m_dragging;
    };
    // Gestures on a handle that is going no longer act on its windows.
    m_hover.leaving = [weak] {
        if (auto* self = weak.lock()) self->m_model->setLeaving(true);
    };
    m_hover.gone = [weak] {
        auto* self = weak.lock();
        if (!self) return;
        self->m_model->setShimmering(false);
        self->m_border.reset();
    };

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
    panel().setContentView(m_view);
    m_model->onChange = [weak] {
        auto* self = weak.lock();
        if (self && self->m_view) self->m_view->setNeedsDisplay();
    };
}

DividerHandle::~DividerHandle() {
    m_hover.cancelHide();
    m_model->onChange = nullptr;
}

void DividerHandle::start() { m_hover.start(); }

void DividerHandle::stop() {
    m_hover.stop();
    // A drag cut short here keeps the frames it wrote, remembers nothing,
    // and does not hold the handle on screen with no one left to hide it.
    if (m_dragging) {
        m_dragging = false;
        m_dragStart.reset();
        m_model->setActive(false);
    }
    m_hover.hide(true);
}

bool DividerHandle::follow(Point p) {
    const auto b = m_seams.near(p, platform::mainQueue().now());
    if (!b) return false;
    // The pointer may be over either window's edge, or over the desktop
    // showing through the gap; any other window there covers the seam.
    if (const auto w = SwitchButton::topWindow(p)) {
        const auto firstNumber = b->first->windowNumber();
        const auto secondNumber = b->second->windowNumber();
        const bool pairMember = (firstNumber && *firstNumber == w->id) || (secondNumber && *secondNumber == w->id);
        if (!pairMember) return false;
    }
    m_border = b;
    show(*b, b->vertical ? p.y : p.x);
    return true;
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
    m_hover.shown();
    m_model->setLeaving(false);
    platform::Panel& panel = m_hover.panel();
    if (m_hover.fullyShown() && panel.frame() == f) return;
    const bool wasShown = m_hover.fullyShown();
    m_model->setVertical(b.vertical);
    panel.setFrame(f);
    if (m_view) m_view->setNeedsDisplay();
    m_model->setShimmering(!platform::workspace().reduceMotion());
    // Already up: it only moved or changed length, without a new entrance.
    if (wasShown) return;
    m_model->setAnchor(std::clamp((along - b.spanStart) / length, 0.0, 1.0));
    m_model->grow();
    PanelFades::fadeIn(panel, 0, kFadeInDuration);
}

void DividerHandle::beginDrag() {
    if (!m_border) return;
    const auto first = frameOf(*m_border->first);
    const auto second = frameOf(*m_border->second);
    if (!first || !second) return;
    m_hover.cancelHide();
    m_dragging = true;
    m_model->setActive(true);
    m_dragStart = DragStart{*first, *second, panel().frame()};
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
    panel().setFrame(Rect(panelOrigin, p.size));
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
    m_hover.hide(true);
}

void DividerHandle::swap() {
    if (!m_border) return;
    const Border b = *m_border;
    WindowManager::shared().swap(b.first, b.second);
    m_hover.hide(true);
}

} // namespace halvorin
