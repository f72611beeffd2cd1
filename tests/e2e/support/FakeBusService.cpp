// A stand-in for a desktop service on a private bus.
#include "e2e/support/FakeBusService.h"

#include <gio/gio.h>

#include <future>
#include <stdexcept>

namespace halvorin::e2e {

namespace {

// Connects to a message bus on a thread that runs a GLib main loop, answers method calls and
// property reads through the handlers in m_objects, and logs both. Objects are registered from
// that thread, so GIO dispatches methodCall and getProperty there. The constructor, shutdown() and
// sendSignal() reach the connection through onThread(), which blocks the caller until the loop has
// run the job; a handler that called sendSignal() would therefore wait for itself forever. The
// call log is shared with the test's threads under m_mutex, while m_objects stays unchanged after
// construction and is read without a lock.
void methodCall(GDBusConnection*, const gchar*, const gchar* path, const gchar*, const gchar* method,
                GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    auto* service = static_cast<FakeBusService*>(data);
    gchar* printed = g_variant_print(parameters, TRUE);
    // Recorded before the answer goes out, so a client that has its reply finds the call already
    // in calls().
    service->record({path, method, printed});
    g_free(printed);
    const FakeBusService::Object* object = service->object(path);
    GVariant* reply = object && object->method ? object->method(method, parameters) : nullptr;
    if (reply) g_dbus_method_invocation_return_value(invocation, reply);
    else g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.Failed", "refused");
}

// Reads land in the same log as calls, with empty parameters: reading "Version" is recorded as
// "Get Version" and counts towards waitForCalls(). GIO requires the error to be set whenever null
// is returned.
GVariant* getProperty(GDBusConnection*, const gchar*, const gchar* path, const gchar*, const gchar* name,
                      GError** error, gpointer data) {
    auto* service = static_cast<FakeBusService*>(data);
    service->record({path, std::string("Get ") + name, {}});
    const FakeBusService::Object* object = service->object(path);
    GVariant* value = object && object->property ? object->property(name) : nullptr;
    if (!value) g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", name);
    return value;
}

const GDBusInterfaceVTable kVTable = {methodCall, getProperty, nullptr, {}};

} // namespace

FakeBusService::FakeBusService(const std::string& address, const std::string& name, std::vector<Object> objects)
    : m_objects(std::move(objects)), m_context(g_main_context_new()), m_loop(g_main_loop_new(m_context, FALSE)) {
    m_thread = std::thread([this] {
        g_main_context_push_thread_default(m_context);
        g_main_loop_run(m_loop);
        g_main_context_pop_thread_default(m_context);
    });
    // Filled in on the service's thread and thrown from the constructor's own, since an exception
    // must not unwind through GLib's C frames.
    std::string failure;
    onThread([&] {
        GError* error = nullptr;
        m_connection = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        if (!m_connection) {
            failure = std::string("cannot reach the bus: ") + (error ? error->message : "?");
            if (error) g_error_free(error);
            return;
        }
        g_dbus_connection_set_exit_on_close(m_connection, FALSE);
        for (const Object& object : m_objects) {
            GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(object.introspection.c_str(), &error);
            if (!node) {
                failure = std::string("bad introspection: ") + (error ? error->message : "?");
                if (error) g_error_free(error);
                return;
            }
            for (GDBusInterfaceInfo** i = node->interfaces; i && *i; ++i) {
                // `this` comes back as the callbacks' data pointer, so the object must outlive its
                // registrations; shutdown() removes them first.
                guint id = g_dbus_connection_register_object(m_connection, object.path.c_str(), *i, &kVTable, this,
                                                             nullptr, &error);
                if (!id) failure = std::string("cannot serve ") + object.path;
                else m_registrations.push_back(id);
                if (error) g_clear_error(&error);
            }
            // Each registration holds its own reference to the interface description, so the node
            // can go.
            g_dbus_node_info_unref(node);
        }
        // Owning the name last: a client that sees it finds the objects served.
        GVariant* owned = g_dbus_connection_call_sync(
            m_connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
            g_variant_new("(su)", name.c_str(), 4U /* do not queue */), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
            5000, nullptr, &error);
        guint32 result = 0;
        if (owned) {
            g_variant_get(owned, "(u)", &result);
            g_variant_unref(owned);
        }
        if (error) g_error_free(error);
        // RequestName answers 1 for the primary owner. If another connection holds the name the
        // answer is 3, and a failed call leaves 0; both count as failure.
        if (result != 1) failure = "cannot own " + name;
    });
    if (!failure.empty()) {
        // A constructor that throws gets no destructor call, and destroying a joinable std::thread
        // would terminate the process.
        shutdown();
        throw std::runtime_error(failure);
    }
}

FakeBusService::~FakeBusService() { shutdown(); }

void FakeBusService::shutdown() {
    // After the join below the thread is no longer joinable, so a second call returns here before
    // touching the released loop and context.
    if (!m_thread.joinable()) return;
    onThread([this] {
        if (m_connection) {
            for (unsigned id : m_registrations) g_dbus_connection_unregister_object(m_connection, id);
            g_dbus_connection_close_sync(m_connection, nullptr, nullptr);
            g_object_unref(m_connection);
            m_connection = nullptr;
        }
        // Quitting from inside a job lets the loop finish that job first, so onThread() is
        // released before the join.
        g_main_loop_quit(m_loop);
    });
    m_thread.join();
    g_main_loop_unref(m_loop);
    g_main_context_unref(m_context);
}

void FakeBusService::onThread(const std::function<void()>& work) {
    std::promise<void> done;
    struct Job {
        const std::function<void()>* work;
        // Both pointers lead to the caller's stack, which stays valid because the caller waits
        // below until the job is done.
        std::promise<void>* done;
    } job{&work, &done};
    // An idle source, so that the work runs on the service's thread even
    // before that thread has taken its context.
    GSource* source = g_idle_source_new();
    g_source_set_callback(
        source,
        [](gpointer data) -> gboolean {
            auto* j = static_cast<Job*>(data);
            (*j->work)();
            j->done->set_value();
            // Runs once only: a second dispatch would use a job that no longer exists.
            return G_SOURCE_REMOVE;
        },
        &job, nullptr);
    g_source_attach(source, m_context);
    g_source_unref(source);
    done.get_future().wait();
}

void FakeBusService::record(Call call) {
    std::lock_guard lock(m_mutex);
    m_calls.push_back(std::move(call));
    m_changed.notify_all();
}

const FakeBusService::Object* FakeBusService::object(const std::string& path) const {
    for (const Object& o : m_objects)
        if (o.path == path) return &o;
    return nullptr;
}

std::vector<FakeBusService::Call> FakeBusService::calls() {
    std::lock_guard lock(m_mutex);
    return m_calls;
}

bool FakeBusService::waitForCalls(std::size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    // `count` is a total since construction, not a number of new calls: with 2 recorded, waiting
    // for 2 returns at once and waiting for 3 needs one more.
    return m_changed.wait_for(lock, timeout, [&] { return m_calls.size() >= count; });
}

void FakeBusService::sendSignal(const std::string& path, const std::string& interface, const std::string& member,
                                GVariant* parameters) {
    onThread([&] {
        // The null destination broadcasts the signal to every client subscribed to it.
        g_dbus_connection_emit_signal(m_connection, nullptr, path.c_str(), interface.c_str(), member.c_str(),
                                      parameters, nullptr);
    });
}

} // namespace halvorin::e2e
