// awesome's own remote control (the D-Bus service awesome-client talks to).
#include "platform/x11/AwesomeRemote.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>

namespace halvorin::x11 {

namespace {
// awesome answers from its main loop at once; a stalled one is not waited for long.
constexpr int kBusTimeoutMs = 1000;
} // namespace

bool awesomeUnmaximize(xcb_window_t window) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    // The code awesome runs names the window by number only: nothing from
    // outside the program goes into it.
    const QString code = QStringLiteral("for _, c in ipairs(client.get()) do "
                                        "if c.window == %1 then "
                                        "c.maximized = false; c.maximized_horizontal = false; "
                                        "c.maximized_vertical = false "
                                        "end end")
                             .arg(static_cast<quint32>(window));
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.awesomewm.awful"), QStringLiteral("/"),
                                                       QStringLiteral("org.awesomewm.awful.Remote"),
                                                       QStringLiteral("Eval"));
    call << code;
    call.setAutoStartService(false);
    return bus.call(call, QDBus::Block, kBusTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

} // namespace halvorin::x11
