// A thread of its own for D-Bus through GIO: connecting, calls and signal
// subscriptions run on its GLib main context, so that nothing on the main
// thread ever waits for a bus, and nothing depends on whether Qt's event
// loop runs GLib's. Results reach the main thread through its queue.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <thread>

namespace halvorin::x11 {

// The process's shared connection to a bus (the one GIO's own code uses too,
// as an application launch does to announce it), or null when the bus
// cannot be reached. GIO makes that connection end the process when the bus
// goes away; every place of ours that takes it goes through here, so that
// the program outlives its bus. Blocking: on the bus thread, or where a GIO
// call would take it anyway. The caller owns a reference.
GDBusConnection* sharedBusConnection(GBusType type, GCancellable* cancellable = nullptr);

class BusThread {
public:
    BusThread();
    // Cancels what is still in flight, waits for its answers to come back
    // cancelled, then ends the thread.
    ~BusThread();
    BusThread(const BusThread&) = delete;
    BusThread& operator=(const BusThread&) = delete;

    // Runs `work` on the bus thread, in order. Work asked for while the
    // thread stops never runs.
    void run(std::function<void()> work);

    enum class Bus { session, system };
    // For work on the bus thread: the connection to a bus, made at the first
    // use and again after it closed; null (quietly) when the bus cannot be
    // reached. A closed bus never ends the program.
    GDBusConnection* connection(Bus bus);

    // For work on the bus thread: cancels every call made with it when the
    // thread stops.
    GCancellable* cancellable() const { return m_cancellable; }
    // For work on the bus thread: a call in flight holds the thread open
    // until its answer (or its cancellation) came back.
    void callStarted() { ++m_inFlight; }
    void callEnded() { --m_inFlight; }

private:
    GMainContext* m_context = nullptr;
    GMainLoop* m_loop = nullptr;
    GCancellable* m_cancellable = nullptr;
    // Touched on the bus thread only.
    int m_inFlight = 0;
    GDBusConnection* m_session = nullptr;
    GDBusConnection* m_system = nullptr;
    std::thread m_thread;
};

} // namespace halvorin::x11
