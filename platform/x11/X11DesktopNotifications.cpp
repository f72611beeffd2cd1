// Desktop notifications over the session bus.
#include "platform/x11/X11DesktopNotifications.h"

#include "platform/x11/BusThread.h"

#include <gio/gio.h>

namespace halvorin::x11 {

namespace {

// A server that never answers costs the bus thread nothing: the call gives
// up after this long and the text goes to standard error.
constexpr int kCallTimeoutMs = 5000;

struct Sent {
    BusThread* bus;
    platform::DesktopNotification notification;
};

void answered(GObject* source, GAsyncResult* result, gpointer data) {
    auto* sent = static_cast<Sent*>(data);
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (reply) g_variant_unref(reply);
    const bool cancelled = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    if (error && !cancelled && !sent->notification.alreadyOnStandardError)
        platform::printOnStandardError(sent->notification);
    if (error) g_error_free(error);
    sent->bus->callEnded();
    delete sent;
}

} // namespace

void X11DesktopNotifications::show(const platform::DesktopNotification& notification) {
    m_bus.run([bus = &m_bus, notification] {
        GDBusConnection* connection = bus->connection(BusThread::Bus::session);
        if (!connection) {
            if (!notification.alreadyOnStandardError) platform::printOnStandardError(notification);
            return;
        }
        GVariantBuilder hints;
        g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
        g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string("org.halvorin.Halvorin"));
        const gchar* noActions[] = {nullptr};
        GVariant* parameters = g_variant_new("(susss^asa{sv}i)", "Halvorin", 0U, "org.halvorin.Halvorin",
                                             notification.summary.c_str(), notification.body.c_str(), noActions, &hints,
                                             -1);
        bus->callStarted();
        g_dbus_connection_call(connection, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                               "org.freedesktop.Notifications", "Notify", parameters, G_VARIANT_TYPE("(u)"),
                               G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, bus->cancellable(), answered,
                               new Sent{bus, notification});
    });
}

} // namespace halvorin::x11
