// A stand-in for a desktop service on a test's private bus (a notification
// server, the login manager): it owns a well-known name, serves objects
// whose methods and properties the test answers, records every call and
// emits signals. GIO on a thread of its own, so it answers whatever the
// test's main thread is doing.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

typedef struct _GVariant GVariant;
typedef struct _GDBusConnection GDBusConnection;
typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;

namespace halvorin::e2e {

class FakeBusService {
public:
    struct Call {
        std::string path;
        std::string method;
        std::string parameters; // as g_variant_print writes them
    };
    // Answers a method call: the reply's parameters (a tuple, floating or
    // not), or null for an error reply.
    using Method = std::function<GVariant*(const std::string& method, GVariant* parameters)>;
    // A property's value; null when there is no such property.
    using Property = std::function<GVariant*(const std::string& name)>;
    struct Object {
        std::string path;
        std::string introspection; // <node><interface …>…</interface></node>
        Method method;
        Property property = {};
    };

    // Connects to the bus at `address`, serves `objects` and then owns
    // `name`; throws std::runtime_error when the bus refuses any of it.
    FakeBusService(const std::string& address, const std::string& name, std::vector<Object> objects);
    ~FakeBusService();
    FakeBusService(const FakeBusService&) = delete;
    FakeBusService& operator=(const FakeBusService&) = delete;

    // Every call so far, in order.
    std::vector<Call> calls();
    // Waits until at least `count` calls arrived; false when the time ran out.
    bool waitForCalls(std::size_t count, std::chrono::milliseconds timeout);
    // Emits a signal from `path` (parameters: a tuple, consumed when floating).
    void sendSignal(const std::string& path, const std::string& interface, const std::string& member,
                    GVariant* parameters);

    // For the GIO callbacks.
    void record(Call call);
    const Object* object(const std::string& path) const;

private:
    // Stops serving and ends the thread; harmless twice.
    void shutdown();
    // Runs `work` on the service's thread and waits for it.
    void onThread(const std::function<void()>& work);

    std::vector<Object> m_objects;
    GMainContext* m_context = nullptr;
    GMainLoop* m_loop = nullptr;
    GDBusConnection* m_connection = nullptr;
    std::vector<unsigned> m_registrations;
    unsigned m_nameOwner = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Call> m_calls;
};

} // namespace halvorin::e2e
