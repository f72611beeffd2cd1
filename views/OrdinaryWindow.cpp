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

namespace {

// Qt appends the application's display name to the title of every native
// window it makes unless the title ends with it, which would make one
// "Halvorin Settings — Halvorin". An empty display name appends nothing, so
// the native windows are made under one. Closing the window destroys its
// native window, and showing it again makes a new one: both the first
// making and every showing happen under this.
class NoDisplayNameInTitles {
public:
    NoDisplayNameInTitles() : m_displayName(QGuiApplication::applicationDisplayName()) {
        QGuiApplication::setApplicationDisplayName(QString(""));
    }
    ~NoDisplayNameInTitles() { QGuiApplication::setApplicationDisplayName(m_displayName); }
    NoDisplayNameInTitles(const NoDisplayNameInTitles&) = delete;
    NoDisplayNameInTitles& operator=(const NoDisplayNameInTitles&) = delete;

private:
    QString m_displayName;
};

} // namespace

OrdinaryWindow::OrdinaryWindow(const QString& title, QSize size, Qt::WindowFlags flags)
    : QWidget(nullptr, Qt::Window | flags) {
    {
        const NoDisplayNameInTitles aside;
        setWindowTitle(title);
        winId();
    }
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowIcon(appIcon());
    // Minimum and maximum size alike: the window manager offers no resizing.
    setFixedSize(size);
}

void OrdinaryWindow::setVisible(bool visible) {
    const NoDisplayNameInTitles aside;
    QWidget::setVisible(visible);
}

void OrdinaryWindow::bringForward() {
    // Text larger than the window was made for (a desktop with a higher
    // font resolution) widens the window rather than being cut off.
    const QSize needed = size().expandedTo(minimumSizeHint());
    if (needed != size()) setFixedSize(needed);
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
