// The login manager over D-Bus.
#include "platform/x11/LoginWatch.h"

#include "platform/MainQueue.h"

#include <gio/gio.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace halvorin::x11 {

namespace {
// Turns the login manager's D-Bus signals into LoginEvents that are posted to the main queue. The
// constructor fills a shared State and hands start to the bus thread, which subscribes to the
// sleep signal and asks for the session's object path. The answer leads to watchSession, which
// listens to that session and reads its Active property; from then on onSignal and activeIs decide
// what is posted. State has no lock because that chain runs on the bus thread, and the destructor
// sends its shutdown there too.
constexpr const char* kService = "org.freedesktop.login1";
constexpr const char* kManagerPath = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";
constexpr const char* kSession = "org.freedesktop.login1.Session";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
constexpr int kCallTimeoutMs = 10000;
} // namespace

// Lives on the bus thread: touched there only, kept by the calls and
// subscriptions that still point at it.
struct LoginWatch::State {
    BusThread* thread = nullptr;
    platform::MainQueue* queue = nullptr;
    Deliver deliver;
    BusThread::Bus bus = BusThread::Bus::system;
    // Set by the destructor's task and tested again in each callback, because a reply may still
    // arrive after it.
    bool stopped = false;
    GDBusConnection* connection = nullptr; // owned by the bus thread
    std::vector<guint> subscriptions;
    std::string sessionPath;
    std::optional<bool> active; // the session's Active as last heard

    // The queued task carries its own copy of deliver, so running it on the main queue touches no
    // State.
    void post(platform::LoginEvent event) {
        if (stopped) return;
        queue->post([deliver = deliver, event] { deliver(event); });
    }
    // Reports transitions only: true, true, false posts nothing for the first two values and
    // resignedActive for the third. Repeated values are therefore harmless, whether they come from
    // a signal or from readActive.
    void activeIs(bool now) {
        // The first value heard is the state at start-up, not a change.
        const bool changed = active && *active != now;
        active = now;
        if (changed) post(now ? platform::LoginEvent::becameActive : platform::LoginEvent::resignedActive);
    }
};

namespace {

using StatePtr = std::shared_ptr<LoginWatch::State>;

// Each `new StatePtr` passed through C user data is released here once: by GLib for a
// subscription, by the reply callback itself for a call.
void freeStatePtr(gpointer data) { delete static_cast<StatePtr*>(data); }
LoginWatch::State& stateOf(gpointer data) { return **static_cast<StatePtr*>(data); }

void onSignal(GDBusConnection*, const gchar*, const gchar*, const gchar* interface, const gchar* member,
              GVariant* parameters, gpointer data);

// A null arg0 matches whatever the signal's first argument is. The result is the id needed to
// unsubscribe.
guint subscribe(LoginWatch::State& s, const StatePtr& keep, const char* interface, const char* member, const char* path,
                const char* arg0) {
    // GLib delivers the signal in the thread-default main context of the subscribing thread, so
    // this has to run on the bus thread for onSignal to run there.
    return g_dbus_connection_signal_subscribe(s.connection, kService, interface, member, path, arg0,
                                              G_DBUS_SIGNAL_FLAGS_NONE, onSignal, new StatePtr(keep), freeStatePtr);
}

// Reads the session's Active property; the answer goes to activeIs.
void readActive(const StatePtr& state) {
    LoginWatch::State& s = *state;
    // Balanced by callEnded in the reply callback, which GLib also runs on error, timeout and
    // cancellation.
    s.thread->callStarted();
    g_dbus_connection_call(
        s.connection, kService, s.sessionPath.c_str(), kProperties, "Get", g_variant_new("(ss)", kSession, "Active"),
        G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, s.thread->cancellable(),
        [](GObject* source, GAsyncResult* result, gpointer data) {
            LoginWatch::State& s = stateOf(data);
            GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
            // The reply is null when the call failed; the bookkeeping below must still happen.
            if (reply && !s.stopped) {
                GVariant* value = nullptr;
                g_variant_get(reply, "(v)", &value);
                // The "(v)" check covers only the wrapper, so the type inside is tested before it
                // is read as a boolean.
                if (g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN)) s.activeIs(g_variant_get_boolean(value));
                g_variant_unref(value);
            }
            if (reply) g_variant_unref(reply);
            s.thread->callEnded();
            // Goes last, since it may drop the final reference to the State behind `s`.
            freeStatePtr(data);
        },
        new StatePtr(state));
}

// One handler serves all the subscriptions, so interface and member together choose the branch.
// Parameters are type-checked before unpacking, because the subscription does not filter by
// signature.
void onSignal(GDBusConnection*, const gchar*, const gchar*, const gchar* interface, const gchar* member,
              GVariant* parameters, gpointer data) {
    LoginWatch::State& s = stateOf(data);
    if (s.stopped) return;
    const std::string_view iface = interface, name = member;
    if (iface == kManager && name == "PrepareForSleep") {
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
        gboolean starting = FALSE;
        g_variant_get(parameters, "(b)", &starting);
        // logind sends true before the machine sleeps and false after it has woken.
        s.post(starting ? platform::LoginEvent::goingToSleep : platform::LoginEvent::wokeFromSleep);
    } else if (iface == kSession && name == "Lock") {
        s.post(platform::LoginEvent::locked);
    } else if (iface == kSession && name == "Unlock") {
        s.post(platform::LoginEvent::unlocked);
    } else if (iface == kProperties && name == "PropertiesChanged") {
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)"))) return;
        GVariant* changed = g_variant_get_child_value(parameters, 1);
        GVariant* invalidated = g_variant_get_child_value(parameters, 2);
        gboolean active = FALSE;
        // The lookup also fails when Active has another type than boolean; the invalidated names
        // are then searched instead.
        if (g_variant_lookup(changed, "Active", "b", &active)) {
            s.activeIs(active);
        } else {
            gsize count = 0;
            const gchar** names = g_variant_get_strv(invalidated, &count);
            for (gsize i = 0; i < count; ++i)
                if (std::string_view(names[i]) == "Active") {
                    // Said changed without the value: ask for it.
                    // The subscription's own pointer keeps the state.
                    readActive(*static_cast<StatePtr*>(data));
                    break;
                }
            // Frees the array alone: the strings belong to `invalidated`, which must outlive the
            // loop.
            g_free(names);
        }
        g_variant_unref(changed);
        g_variant_unref(invalidated);
    }
}

// The session's object is known: listen to it, then learn where it stands.
void watchSession(const StatePtr& state, std::string path) {
    LoginWatch::State& s = *state;
    s.sessionPath = std::move(path);
    const char* p = s.sessionPath.c_str();
    // Subscribing comes before readActive, so a change that happens between the two is still
    // heard.
    s.subscriptions.push_back(subscribe(s, state, kSession, "Lock", p, nullptr));
    s.subscriptions.push_back(subscribe(s, state, kSession, "Unlock", p, nullptr));
    // PropertiesChanged names the changed interface in its first argument; kSession as arg0 keeps
    // out the object's other interfaces.
    s.subscriptions.push_back(subscribe(s, state, kProperties, "PropertiesChanged", p, kSession));
    readActive(state);
}

void start(const StatePtr& state) {
    LoginWatch::State& s = *state;
    GDBusConnection* connection = s.thread->connection(s.bus);
    if (!connection) return; // no bus: no login manager to hear from
    s.connection = connection;
    // Needs no session, so sleep and wake are reported even when GetSession fails.
    s.subscriptions.push_back(subscribe(s, state, kManager, "PrepareForSleep", kManagerPath, nullptr));
    const char* id = std::getenv("XDG_SESSION_ID");
    const std::string session = id && *id ? id : "auto";
    s.thread->callStarted();
    g_dbus_connection_call(
        connection, kService, kManagerPath, kManager, "GetSession", g_variant_new("(s)", session.c_str()),
        G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, s.thread->cancellable(),
        [](GObject* source, GAsyncResult* result, gpointer data) {
            LoginWatch::State& s = stateOf(data);
            // No login manager, or no session for us: quietly nothing more.
            GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
            // After a stop no new subscriptions may be made, as the destructor's task has already
            // dropped the ones it knew.
            if (reply && !s.stopped) {
                const gchar* path = nullptr;
                // "&o" borrows the string from the reply; watchSession's by-value parameter copies
                // it before the reply is released.
                g_variant_get(reply, "(&o)", &path);
                watchSession(*static_cast<StatePtr*>(data), path);
            }
            if (reply) g_variant_unref(reply);
            s.thread->callEnded();
            freeStatePtr(data);
        },
        new StatePtr(state));
}

} // namespace

LoginWatch::LoginWatch(BusThread& thread, platform::MainQueue& queue, Deliver deliver, BusThread::Bus bus)
    : m_thread(thread), m_state(std::make_shared<State>()) {
    m_state->thread = &thread;
    m_state->queue = &queue;
    m_state->deliver = std::move(deliver);
    m_state->bus = bus;
    // State is filled in before this hand-over and belongs to the bus thread afterwards. The task
    // holds the State, not `this`.
    m_thread.run([state = m_state] { start(state); });
}

LoginWatch::~LoginWatch() {
    // Captures the shared State rather than `this`, so the task does not depend on the LoginWatch
    // still existing.
    m_thread.run([state = m_state] {
        state->stopped = true;
        // Dropping the subscriptions drops their hold on the state.
        if (state->connection)
            for (guint id : state->subscriptions) g_dbus_connection_signal_unsubscribe(state->connection, id);
        state->subscriptions.clear();
    });
}

} // namespace halvorin::x11
