// Control+Command drag: moves or resizes the window under the pointer.
#include "manipulation/ModifierDrag.h"

#include "platform/Platform.h"

#include <algorithm>

namespace halvorin {

namespace {

using platform::EventType;

// An AppKit point in Accessibility coordinates: (x, H − y), H being the
// primary display's height.
Point accessibilityPoint(Point p) {
    auto screens = platform::screens().screens();
    double h = screens.empty() ? 0.0 : screens.front().frame.height();
    return {p.x, h - p.y};
}

} // namespace

ModifierDrag::ModifierDrag() : m_self(this) {}

ModifierDrag::~ModifierDrag() {
    // Only hand the tap back to the desktop that gave it, while it exists.
    if (m_tap && platform::isInstalled() && &platform::current().pointerTap() == m_pointerTap)
        m_pointerTap->removeButtonTap(*m_tap);
}

void ModifierDrag::start() {
    if (m_tap) return;
    m_pointerTap = &platform::current().pointerTap();
    auto weak = m_self.handle();
    m_tap = m_pointerTap->addButtonTap(kModifiers, [weak](const platform::InputEvent& event) {
        auto* self = weak.lock();
        return self && self->handle(event);
    });
}

void ModifierDrag::stop() {
    if (m_tap && m_pointerTap) m_pointerTap->removeButtonTap(*m_tap);
    m_tap.reset();
    m_window.reset();
}

Rect ModifierDrag::resizedFrame(const Rect& start, Point d, bool fromLeft, bool fromTop) {
    double x, y, width, height;
    if (fromLeft) {
        width = std::max(start.width() - d.x, kMinWidth);
        x = start.maxX() - width;
    } else {
        width = std::max(start.width() + d.x, kMinWidth);
        x = start.minX();
    }
    if (fromTop) {
        height = std::max(start.height() - d.y, kMinHeight);
        y = start.maxY() - height;
    } else {
        height = std::max(start.height() + d.y, kMinHeight);
        y = start.minY();
    }
    return Rect(x, y, width, height);
}

bool ModifierDrag::handle(const platform::InputEvent& event) {
    switch (event.type) {
    case EventType::leftMouseDown:
    case EventType::rightMouseDown: return mouseDown(event, accessibilityPoint(event.location));
    case EventType::leftMouseUp:
    case EventType::rightMouseUp:
        if (!m_window) return false;
        m_window.reset();
        return true;
    case EventType::leftMouseDragged:
    case EventType::rightMouseDragged: return mouseDragged(accessibilityPoint(event.location));
    default: return false;
    }
}

bool ModifierDrag::mouseDown(const platform::InputEvent& event, Point location) {
    if ((event.modifierFlags & kModifierMask) != kModifiers) return false;
    AXWindowRef window = AXWindow::at(location);
    if (!window) return false;
    auto frame = window->readFrame();
    if (!frame) return false;
    m_window = window;
    m_startMouse = location;
    m_startFrame = *frame;
    m_resizing = event.type == EventType::rightMouseDown;
    // Strictly: a press on the centre counts as right of and below it.
    m_fromLeft = frame->midX() > location.x;
    m_fromTop = frame->midY() > location.y;
    // The application comes to the front with this window as its main one
    // and on top. The window is made main after the application is
    // activated, so that activating an application of several windows
    // cannot bring another of them forward. Nothing is checked: a refused
    // raise does not stop the gesture.
    window->bringToFront();
    return true;
}

bool ModifierDrag::mouseDragged(Point location) {
    if (!m_window) return false;
    const Point d{location.x - m_startMouse.x, location.y - m_startMouse.y};
    // Pointer-derived frames are applied as computed, without rounding.
    if (m_resizing) m_window->setFrame(resizedFrame(m_startFrame, d, m_fromLeft, m_fromTop));
    else m_window->setPosition(Point{m_startFrame.minX() + d.x, m_startFrame.minY() + d.y});
    return true;
}

} // namespace halvorin
