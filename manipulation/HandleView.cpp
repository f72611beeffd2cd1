// The divider handle's model and its gestures: the entrance, hit areas,
// cursors, and presses turned into drags, double-clicks and swaps.
#include "manipulation/HandleView.h"

#include "platform/Platform.h"

#include <cmath>

namespace halvorin {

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

} // namespace halvorin
