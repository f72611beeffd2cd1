// Showing, placing and activating the program's ordinary windows.
#include "views/OrdinaryWindow.h"

#include "platform/Platform.h"
#include "views/AppIcon.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHideEvent>
#include <QScreen>
#include <QWindow>

namespace halvorin::views {

OrdinaryWindow::OrdinaryWindow(const QString& title, QSize size, Qt::WindowFlags flags)
    : QWidget(nullptr, Qt::Window | flags) {
    // Qt appends the application's display name to every title it gives a
    // native window unless the title ends with it, which would make one
    // "Halvorin Settings — Halvorin". An empty display name appends
    // nothing, so the native window is made, with its title, under one.
    const QString displayName = QGuiApplication::applicationDisplayName();
    QGuiApplication::setApplicationDisplayName(QString(""));
    setWindowTitle(title);
    winId();
    QGuiApplication::setApplicationDisplayName(displayName);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowIcon(appIcon());
    // Minimum and maximum size alike: the window manager offers no resizing.
    setFixedSize(size);
}

void OrdinaryWindow::bringForward() {
    if (!m_placed) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            move(area.center() - QPoint(width() / 2, height() / 2));
        }
        m_placed = true;
    } else if (m_leftAt && !isVisible()) {
        // Some window managers place a window anew each time it is mapped.
        move(*m_leftAt);
    }
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    m_activationPending = true;
    if (QWindow* handle = windowHandle()) {
        handle->removeEventFilter(this);
        handle->installEventFilter(this);
        if (handle->isExposed()) activateThroughWindowManager();
    }
}

void OrdinaryWindow::activateThroughWindowManager() {
    if (!m_activationPending || !platform::isInstalled()) return;
    m_activationPending = false;
    // Our own request with the server's current time: a window manager that
    // prevents focus stealing would otherwise refuse a window opened from a
    // hand-over, whose last user time is old.
    platform::AXElement self{platform::AXElement::Kind::window, platform::workspace().ownPid(),
                             static_cast<std::uint64_t>(winId()), 0};
    platform::accessibility().setAttributeValue(self, platform::ax::kMain, true);
}

bool OrdinaryWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Expose && watched == windowHandle() && windowHandle()->isExposed())
        activateThroughWindowManager();
    return QWidget::eventFilter(watched, event);
}

void OrdinaryWindow::hideEvent(QHideEvent* event) {
    if (!event->spontaneous()) m_leftAt = pos();
    m_activationPending = false;
    QWidget::hideEvent(event);
}

} // namespace halvorin::views
