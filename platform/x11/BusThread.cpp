// The D-Bus thread.
#include "platform/x11/BusThread.h"

#include <gio/gio.h>

namespace halvorin::x11 {

namespace {

struct Work {
    std::function<void()> run;
};

gboolean runWork(gpointer data) {
    static_cast<Work*>(data)->run();
    return G_SOURCE_REMOVE;
}

void freeWork(gpointer data) { delete static_cast<Work*>(data); }

} // namespace

BusThread::BusThread()
    : m_context(g_main_context_new()), m_loop(g_main_loop_new(m_context, FALSE)), m_cancellable(g_cancellable_new()) {
    m_thread = std::thread([this] {
        // Calls and subscriptions made here answer on this context.
        g_main_context_push_thread_default(m_context);
        g_main_loop_run(m_loop);
        // Every call still in flight was cancelled: its answer comes back
        // on the next turns of the context, freeing what it holds.
        while (m_inFlight > 0) g_main_context_iteration(m_context, TRUE);
        while (g_main_context_iteration(m_context, FALSE)) {}
        for (GDBusConnection* bus : {m_session, m_system})
            if (bus) g_object_unref(bus);
        g_main_context_pop_thread_default(m_context);
    });
}

BusThread::~BusThread() {
    run([this] {
        g_cancellable_cancel(m_cancellable);
        g_main_loop_quit(m_loop);
    });
    m_thread.join();
    g_object_unref(m_cancellable);
    g_main_loop_unref(m_loop);
    g_main_context_unref(m_context);
}

GDBusConnection* sharedBusConnection(GBusType type, GCancellable* cancellable) {
    GError* error = nullptr;
    GDBusConnection* connection = g_bus_get_sync(type, cancellable, &error);
    if (error) g_error_free(error);
    if (connection) g_dbus_connection_set_exit_on_close(connection, FALSE);
    return connection;
}

GDBusConnection* BusThread::connection(Bus bus) {
    GDBusConnection*& slot = bus == Bus::session ? m_session : m_system;
    if (slot && g_dbus_connection_is_closed(slot)) {
        g_object_unref(slot);
        slot = nullptr;
    }
    if (slot) return slot;
    slot = sharedBusConnection(bus == Bus::session ? G_BUS_TYPE_SESSION : G_BUS_TYPE_SYSTEM, m_cancellable);
    return slot;
}

void BusThread::run(std::function<void()> work) {
    // An idle source of the bus context, never a direct call: work runs on
    // the bus thread even when the caller could own the context.
    GSource* source = g_idle_source_new();
    g_source_set_callback(source, runWork, new Work{std::move(work)}, freeWork);
    g_source_attach(source, m_context);
    g_source_unref(source);
}

} // namespace halvorin::x11
