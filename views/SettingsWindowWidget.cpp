// The settings window: its frame, its tabs and bringing it forward.
#include "views/SettingsWindowWidget.h"

#include "platform/Platform.h"
#include "platform/qt/Glyphs.h"
#include "settings/SettingsView.h"
#include "views/AboutTabWidget.h"
#include "views/AppIcon.h"
#include "views/GeneralTabWidget.h"
#include "views/RulesTabWidget.h"
#include "views/ShortcutsTabWidget.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHideEvent>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWindow>

namespace halvorin::views {

SettingsWindowWidget::SettingsWindowWidget(SettingsView& view)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint) {
    // Qt appends the application's display name to every title it gives a
    // native window unless the title ends with it, which would make this
    // one "Halvorin Settings — Halvorin". An empty display name appends
    // nothing, so the native window is made, with its title, under one.
    const QString displayName = QGuiApplication::applicationDisplayName();
    QGuiApplication::setApplicationDisplayName(QString(""));
    setWindowTitle("Halvorin Settings");
    winId();
    QGuiApplication::setApplicationDisplayName(displayName);
    setObjectName("settings");
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowIcon(appIcon());
    // Minimum and maximum size alike: the window manager offers no resizing.
    setFixedSize(static_cast<int>(SettingsView::kWidth), static_cast<int>(SettingsView::kHeight));

    auto* layout = new QVBoxLayout(this);
    const int padding = static_cast<int>(SettingsView::kPadding);
    layout->setContentsMargins(padding, padding, padding, padding);
    m_tabs = new QTabWidget;
    m_tabs->setDocumentMode(false);
    const QColor glyphColor = palette().color(QPalette::WindowText);
    for (const SettingsTab& tab : SettingsView::kTabs) {
        QWidget* page = nullptr;
        if (tab.label == "General") page = new GeneralTabWidget(view.general);
        else if (tab.label == "Shortcuts") page = new ShortcutsTabWidget(view.shortcuts);
        else if (tab.label == "App Rules") page = new RulesTabWidget(view.rules);
        else page = new AboutTabWidget;
        const QString label = QString::fromUtf8(tab.label.data(), static_cast<int>(tab.label.size()));
        page->setAccessibleName(label);
        m_tabs->addTab(page, qt::glyphIcon(std::string(tab.symbol), glyphColor), label);
    }
    layout->addWidget(m_tabs);
}

void SettingsWindowWidget::bringForward() {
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

void SettingsWindowWidget::activateThroughWindowManager() {
    if (!m_activationPending || !platform::isInstalled()) return;
    m_activationPending = false;
    // Our own request with the server's current time: a window manager that
    // prevents focus stealing would otherwise refuse a window opened from a
    // hand-over, whose last user time is old.
    platform::AXElement self{platform::AXElement::Kind::window, platform::workspace().ownPid(),
                             static_cast<std::uint64_t>(winId()), 0};
    platform::accessibility().setAttributeValue(self, platform::ax::kMain, true);
}

bool SettingsWindowWidget::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Expose && watched == windowHandle() && windowHandle()->isExposed())
        activateThroughWindowManager();
    return QWidget::eventFilter(watched, event);
}

void SettingsWindowWidget::hideEvent(QHideEvent* event) {
    if (!event->spontaneous()) m_leftAt = pos();
    m_activationPending = false;
    QWidget::hideEvent(event);
}

} // namespace halvorin::views
