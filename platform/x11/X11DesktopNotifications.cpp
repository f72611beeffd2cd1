// Desktop notifications over the session bus, with an action where the
// server offers actions.
#include "platform/x11/X11DesktopNotifications.h"

#include "platform/MainQueue.h"
#include "platform/x11/BusThread.h"

#include <gio/gio.h>

#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace halvorin::x11 {

namespace {

// Public calls hop to the bus thread, where State is used without a lock. A notification with an
// action waits there until the server's capabilities are known; any other goes straight to send.
// The reply to Notify brings the id under which answered stores the action, and a later
// ActionInvoked signal with that id posts it to the main queue. Pending calls and the signal
// subscription share ownership of State, so callbacks that arrive after the object is destroyed
// still find it and check its stopped flag before touching actions.
constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
// A server that never answers costs the bus thread nothing: the call gives
// up after this long and the text goes to standard error.
constexpr int kCallTimeoutMs = 5000;

} // namespace

// Touched on the bus thread only, but for `queue`, which posts.
struct X11DesktopNotifications::State {
    // Borrowed. Replies still reach it after stopped is set, so the bus must outlive its pending
    // calls.
    BusThread* bus = nullptr;
    platform::MainQueue* queue = nullptr;
    bool stopped = false;
    // Whether the server offers actions; unknown until asked.
    std::optional<bool> offersActions;
    // Notifications waiting for that answer.
    std::vector<std::pair<platform::DesktopNotification, platform::NotificationAction>> waiting;
    // True from the GetCapabilities call to its reply, so that notifications arriving in between
    // join the wait instead of asking again.
    bool asking = false;
    // The subscription id below means something only together with this connection; null when
    // there is nothing to unsubscribe.
    GDBusConnection* subscribedOn = nullptr;
    guint subscription = 0;
    // The server's id of each notification shown with an action.
    std::map<guint32, std::function<void()>> actions;
};

namespace {

using StatePtr = std::shared_ptr<X11DesktopNotifications::State>;

// Context of one Notify call, allocated in send and deleted in answered. It keeps the text so that
// a failed call can still print it.
struct Sent {
    StatePtr state;
    platform::DesktopNotification notification;
    // Empty unless the server was sent the action.
    std::function<void()> action;
};

// GLib calls this when the subscription ends; it drops the subscription's share in State.
void freeStatePtr(gpointer data) { delete static_cast<StatePtr*>(data); }

// ActionInvoked (id, key) runs the action of that notification once;
// NotificationClosed (id, reason) forgets it.
void onSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* member, GVariant* parameters,
              gpointer data) {
    auto& state = **static_cast<StatePtr*>(data);
    if (state.stopped) return;
    guint32 id = 0;
    if (std::string_view(member) == "ActionInvoked" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
        // The key is skipped: both keys that send offers lead to the same action.
        g_variant_get(parameters, "(u&s)", &id, nullptr);
    } else if (std::string_view(member) == "NotificationClosed" &&
               g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
        g_variant_get(parameters, "(uu)", &id, nullptr);
        state.actions.erase(id);
        return;
    } else {
        return;
    }
    // The subscription filters by sender and path, not by id, so ids that were never stored here
    // can arrive too.
    auto found = state.actions.find(id);
    if (found == state.actions.end()) return;
    state.queue->post(found->second);
    state.actions.erase(found);
}

void subscribe(const StatePtr& state, GDBusConnection* connection) {
    if (state->subscribedOn == connection) return;
    if (state->subscribedOn) g_dbus_connection_signal_unsubscribe(state->subscribedOn, state->subscription);
    state->subscribedOn = connection;
    // With no member given, both signals come through this one handler, which tells them apart by
    // name.
    state->subscription = g_dbus_connection_signal_subscribe(connection, kService, kService, nullptr, kPath, nullptr,
                                                             G_DBUS_SIGNAL_FLAGS_NONE, onSignal, new StatePtr(state),
                                                             freeStatePtr);
}

void answered(GObject* source, GAsyncResult* result, gpointer data) {
    auto* sent = static_cast<Sent*>(data);
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    // An action stored after the destructor's cleanup would never be cleared, hence the check of
    // stopped.
    if (reply && sent->action && !sent->state->stopped) {
        guint32 id = 0;
        g_variant_get(reply, "(u)", &id);
        sent->state->actions[id] = std::move(sent->action);
    }
    if (reply) g_variant_unref(reply);
    // A cancelled call is not a server that failed to answer, so its text is not printed.
    const bool cancelled = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    if (error && !cancelled && !sent->notification.alreadyOnStandardError)
        platform::printOnStandardError(sent->notification);
    if (error) g_error_free(error);
    // Reached on success and failure alike, to match the callStarted in send.
    sent->state->bus->callEnded();
    delete sent;
}

void send(const StatePtr& state, GDBusConnection* connection, const platform::DesktopNotification& notification,
          const platform::NotificationAction& action) {
    // The answer is still unknown here only when there is no action, since showWithAction holds
    // the others back.
    const bool withAction = action.run && state->offersActions.value_or(false);
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    if (withAction) {
        // "default" is the notification itself; the named one its button.
        for (const char* key : {"default", "open"}) {
            g_variant_builder_add(&actions, "s", key);
            g_variant_builder_add(&actions, "s", action.label.c_str());
        }
        // Subscribed before the call goes out, so that a quick press is not missed.
        subscribe(state, connection);
    }
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string("org.halvorin.Halvorin"));
    // Id 0 asks for a new notification rather than replacing one; -1 leaves the expiry to the
    // server. The call takes over the floating parameters.
    GVariant* parameters = g_variant_new("(susssasa{sv}i)", "Halvorin", 0U, "org.halvorin.Halvorin",
                                         notification.summary.c_str(), notification.body.c_str(), &actions, &hints, -1);
    state->bus->callStarted();
    g_dbus_connection_call(connection, kService, kPath, kService, "Notify", parameters, G_VARIANT_TYPE("(u)"),
                           G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, state->bus->cancellable(), answered,
                           new Sent{state, notification, withAction ? action.run : nullptr});
}

// The server's capabilities, once; the notifications that waited for them
// go out after, with or without their action.
void askCapabilities(const StatePtr& state, GDBusConnection* connection) {
    state->asking = true;
    state->bus->callStarted();
    g_dbus_connection_call(
        connection, kService, kPath, kService, "GetCapabilities", nullptr, G_VARIANT_TYPE("(as)"),
        G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, state->bus->cancellable(),
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* keep = static_cast<StatePtr*>(data);
            const StatePtr state = *keep;
            delete keep;
            // A failed call counts as "no actions", and that answer is kept: the server is not
            // asked again.
            GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
            bool actions = false;
            if (reply) {
                GVariantIter* names = nullptr;
                g_variant_get(reply, "(as)", &names);
                const gchar* name = nullptr;
                // The names point into the reply, which must therefore live until the loop ends.
                while (g_variant_iter_next(names, "&s", &name))
                    if (std::string_view(name) == "actions") actions = true;
                g_variant_iter_free(names);
                g_variant_unref(reply);
            }
            // Set before the loop below, because send reads it to decide about the action.
            state->offersActions = actions;
            state->asking = false;
            auto waiting = std::move(state->waiting);
            state->waiting.clear();
            for (const auto& [notification, action] : waiting)
                send(state, G_DBUS_CONNECTION(source), notification, action);
            state->bus->callEnded();
        },
        new StatePtr(state));
}

} // namespace

X11DesktopNotifications::X11DesktopNotifications(BusThread& bus, platform::MainQueue& queue)
    : m_bus(bus), m_state(std::make_shared<State>()) {
    m_state->bus = &bus;
    m_state->queue = &queue;
}

X11DesktopNotifications::~X11DesktopNotifications() {
    // Captures the state and not this, as the task may run after the object is gone.
    m_bus.run([state = m_state] {
        state->stopped = true;
        state->actions.clear();
        if (state->subscribedOn) g_dbus_connection_signal_unsubscribe(state->subscribedOn, state->subscription);
        state->subscribedOn = nullptr;
    });
}

void X11DesktopNotifications::show(const platform::DesktopNotification& notification) {
    showWithAction(notification, {});
}

void X11DesktopNotifications::showWithAction(const platform::DesktopNotification& notification,
                                             const platform::NotificationAction& action) {
    m_bus.run([state = m_state, notification, action] {
        GDBusConnection* connection = state->bus->connection(BusThread::Bus::session);
        if (!connection) {
            if (!notification.alreadyOnStandardError) platform::printOnStandardError(notification);
            return;
        }
        // Tests whether the answer is known, not what it is: a known false falls through to send,
        // which leaves the action out.
        if (action.run && !state->offersActions) {
            state->waiting.emplace_back(notification, action);
            if (!state->asking) askCapabilities(state, connection);
            return;
        }
        send(state, connection, notification, action);
    });
}

} // namespace halvorin::x11
