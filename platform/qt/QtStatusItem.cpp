// The tray icon: our glyph, a tool tip, and a menu rebuilt each time it opens.
#include "platform/qt/QtStatusItem.h"

#include "platform/qt/Glyphs.h"
#include "platform/qt/TrayGlyphColor.h"

#include <QAction>
#include <QCursor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QScreen>

namespace halvorin::qt {

namespace {

constexpr const char* kDefaultSymbol = "rectangle.split.2x1";
// The installed one-colour icon, which trays that draw items themselves
// look up and colour as their panel's text.
constexpr const char* kThemeIcon = "org.halvorin.Halvorin-symbolic";
// Time for the drawn icon to reach the screen before the panel around it is read.
constexpr int kReadPanelDelayMs = 150;

// Whether the host can show the item's key so that it works.
bool showsKey(const platform::MenuItem& item, MenuHost host) {
    return !item.keyEquivalent.empty() && (host == MenuHost::ours || !item.keyInMenuOnly);
}

QString menuText(const platform::MenuItem& item, MenuHost host) {
    // A lone "&" would become a mnemonic marker and vanish.
    QString text = QString::fromStdString(item.title).replace(QLatin1Char('&'), QLatin1String("&&"));
    // QMenu shows what follows a tab right-aligned, as it shows shortcuts.
    // Never as a QAction shortcut: trays render those in their own words
    // ("Meta+Q" for Super+Q).
    if (showsKey(item, host)) text += QLatin1Char('\t') + QString::fromStdString(item.keyEquivalent);
    return text;
}

// "Ctrl+Alt+Super+1" in Qt's words, where Super is Meta.
QKeySequence keySequence(const std::string& keyEquivalent) {
    QString text = QString::fromStdString(keyEquivalent);
    text.replace(QLatin1String("Super+"), QLatin1String("Meta+"));
    return QKeySequence::fromString(text, QKeySequence::PortableText);
}

constexpr const char* kKeyProperty = "halvorinKey";

// Our popup holds the keyboard while it is open, so the global hot keys
// cannot fire then: it acts on the keys it shows itself, as a click would.
class MenuKeys final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* menu = qobject_cast<QMenu*>(watched);
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier |
                                                               Qt::ShiftModifier | Qt::MetaModifier);
        const QKeySequence pressed(QKeyCombination(mods, static_cast<Qt::Key>(key->key())));
        QMenu* top = menu;
        while (top && qobject_cast<QMenu*>(top->parent())) top = qobject_cast<QMenu*>(top->parent());
        QAction* match = top ? find(*top, pressed) : nullptr;
        if (!match) return false;
        // Closed first, the open submenus and the menu itself, as after a
        // click; then the item acts.
        for (QMenu* open = menu; open; open = qobject_cast<QMenu*>(open->parent())) open->close();
        match->trigger();
        return true;
    }

private:
    static QAction* find(QMenu& menu, const QKeySequence& pressed) {
        for (QAction* action : menu.actions()) {
            if (action->menu()) {
                if (QAction* inner = find(*action->menu(), pressed)) return inner;
                continue;
            }
            const QVariant key = action->property(kKeyProperty);
            if (action->isEnabled() && key.isValid() && key.value<QKeySequence>() == pressed) return action;
        }
        return nullptr;
    }
};

void handleShownKeys(QMenu& menu) {
    // Once per menu: it is filled again at every opening.
    constexpr const char* kHandled = "halvorinHandlesKeys";
    if (menu.property(kHandled).toBool()) return;
    menu.setProperty(kHandled, true);
    menu.installEventFilter(new MenuKeys(&menu));
}

QColor textColor() { return QGuiApplication::palette().color(QPalette::WindowText); }

} // namespace

void fillMenu(QMenu& menu, const std::vector<platform::MenuItem>& items, MenuHost host) {
    menu.clear();
    // clear() leaves the submenus made last time alive as children.
    for (QMenu* old : menu.findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) delete old;
    menu.setToolTipsVisible(true);
    if (host == MenuHost::ours) handleShownKeys(menu);
    for (const auto& item : items) {
        if (item.separator) {
            menu.addSeparator();
            continue;
        }
        QAction* action = nullptr;
        if (!item.submenu.empty()) {
            QMenu* sub = menu.addMenu(menuText(item, host));
            fillMenu(*sub, item.submenu, host);
            action = sub->menuAction();
        } else {
            action = menu.addAction(menuText(item, host));
            if (host == MenuHost::ours && showsKey(item, host))
                action->setProperty(kKeyProperty, keySequence(item.keyEquivalent));
            if (item.action) QObject::connect(action, &QAction::triggered, action, [fn = item.action] { fn(); });
        }
        action->setEnabled(item.enabled);
        if (item.checked) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        if (!item.toolTip.empty()) action->setToolTip(QString::fromStdString(item.toolTip));
    }
}

QtStatusItem::QtStatusItem(TrayReading reading)
    : m_menu(std::make_unique<QMenu>()), m_tray(std::make_unique<QSystemTrayIcon>()), m_reading(std::move(reading)),
      m_readPanel(std::make_unique<QTimer>()) {
    m_readPanel->setSingleShot(true);
    m_readPanel->setInterval(kReadPanelDelayMs);
    QObject::connect(m_readPanel.get(), &QTimer::timeout, m_readPanel.get(), [this] { followPanel(); });
    m_menu->setObjectName(QStringLiteral("halvorin-status-menu"));
    // Decided as Qt decides where the icon goes, once, when it is made.
    if (statusNotifierHostPresent()) m_host = MenuHost::exported;
    QObject::connect(m_menu.get(), &QMenu::aboutToShow, m_menu.get(), [this] {
        if (m_willOpen) m_willOpen();
        m_staleWhileOpen = false;
        rebuild();
    });
    // What changed while the menu was open shows from the next reading on.
    QObject::connect(m_menu.get(), &QMenu::aboutToHide, m_menu.get(), [this] {
        if (!m_staleWhileOpen) return;
        m_staleWhileOpen = false;
        rebuildMenu();
    });
    m_tray->setContextMenu(m_menu.get());
    // Trays that embed icons report a left click as Trigger and leave the
    // menu to us; the menu opens on either button, as a status item's does.
    QObject::connect(m_tray.get(), &QSystemTrayIcon::activated, m_tray.get(),
                     [this](QSystemTrayIcon::ActivationReason reason) {
                         if (reason == QSystemTrayIcon::Trigger && !m_menu->isVisible()) m_menu->popup(QCursor::pos());
                     });
    // Shown from the start, so that a tray that appears later picks it up.
    m_symbol = kDefaultSymbol;
    m_color = chosenColor({});
    showGlyph();
    m_tray->setToolTip(QStringLiteral("Halvorin"));
    m_tray->show();
}

QtStatusItem::~QtStatusItem() {
    m_tray->hide();
    m_tray->setContextMenu(nullptr);
}

bool QtStatusItem::hasButton() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

void QtStatusItem::setSymbol(const std::string& symbolName, const std::string& accessibilityDescription) {
    m_symbol = symbolName;
    showGlyph();
    // Trays read the tool tip out as the icon's name.
    m_tray->setToolTip(QString::fromStdString(accessibilityDescription));
}

void QtStatusItem::showGlyph() {
    m_tray->setIcon(trayGlyphIcon(m_symbol, m_color, QString::fromLatin1(kThemeIcon),
                                  [timer = QPointer<QTimer>(m_readPanel.get())] {
                                      if (timer && !timer->isActive()) timer->start();
                                  }));
}

QColor QtStatusItem::chosenColor(const std::vector<QRgb>& behind) const {
    return trayGlyphColor(m_reading.foreground ? m_reading.foreground() : std::nullopt, behind, textColor());
}

void QtStatusItem::followPanel() {
    // Our open menu may lie over the icon; it is drawn again once the menu goes.
    if (!m_reading.screen || m_menu->isVisible()) return;
    // Known only for an icon embedded in the tray, in Qt's coordinates;
    // the screen is read in device pixels.
    const QRect logical = m_tray->geometry();
    if (logical.isEmpty()) return;
    const QScreen* screen = QGuiApplication::screenAt(logical.center());
    const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
    const QPoint origin = screen ? screen->geometry().topLeft() : QPoint();
    const QRect device(origin + (logical.topLeft() - origin) * ratio, logical.size() * ratio);
    const QImage shot = m_reading.screen(device);
    if (shot.isNull()) return;
    QImage glyph(device.size(), QImage::Format_ARGB32_Premultiplied);
    glyph.fill(Qt::transparent);
    {
        QPainter painter(&glyph);
        paintGlyph(painter, m_symbol, QRectF(QPointF(0, 0), QSizeF(device.size())), Qt::black);
    }
    const QColor color = chosenColor(pixelsAroundGlyph(shot, glyph));
    if (color == m_color) return;
    m_color = color;
    showGlyph();
}

void QtStatusItem::setMenuBuilder(std::function<std::vector<platform::MenuItem>()> builder) {
    m_builder = std::move(builder);
}

void QtStatusItem::setMenuWillOpen(std::function<void()> hook) { m_willOpen = std::move(hook); }

void QtStatusItem::rebuildMenu() {
    // Rebuilding deletes the menu's actions: never while one of them is
    // being chosen (later, from the event loop), nor under the user's pointer.
    if (m_rebuildPending) return;
    m_rebuildPending = true;
    QMetaObject::invokeMethod(
        m_menu.get(),
        [this] {
            m_rebuildPending = false;
            if (m_menu->isVisible()) {
                m_staleWhileOpen = true;
                return;
            }
            rebuild();
        },
        Qt::QueuedConnection);
}

void QtStatusItem::rebuild() { fillMenu(*m_menu, m_builder ? m_builder() : std::vector<platform::MenuItem>{}, m_host); }

bool statusNotifierHostPresent() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(watcher).value()) return false;
    QDBusMessage get = QDBusMessage::createMethodCall(watcher, QStringLiteral("/StatusNotifierWatcher"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << watcher << QStringLiteral("IsStatusNotifierHostRegistered");
    const QDBusMessage reply = bus.call(get, QDBus::Block, 2000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
    return reply.arguments().front().value<QDBusVariant>().variant().toBool();
}

std::unique_ptr<platform::StatusItem> makeStatusItem(TrayReading reading) {
    return std::make_unique<QtStatusItem>(std::move(reading));
}

} // namespace halvorin::qt
