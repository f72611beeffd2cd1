// The main queue and its clocks. Logic never sleeps and never reads a real
// clock: it schedules blocks here, and tests drive a virtual clock.
#pragma once

#include <cstdint>
#include <functional>

namespace halvorin::platform {

using TimerId = std::uint64_t;

class MainQueue {
public:
    virtual ~MainQueue() = default;

    // Monotonic seconds since an arbitrary start (system uptime / media clock).
    virtual double now() = 0;
    // Wall-clock seconds since 1970.
    virtual double wallClock() = 0;

    // Runs `block` once on the main thread after `delay` seconds.
    virtual TimerId after(double delay, std::function<void()> block) = 0;
    // Runs `block` every `interval` seconds until cancelled.
    virtual TimerId every(double interval, std::function<void()> block) = 0;
    // Cancelling an unknown or finished timer is harmless.
    virtual void cancel(TimerId id) = 0;
    // Runs `block` on the main thread as soon as possible; safe from any thread.
    virtual void post(std::function<void()> block) = 0;
};

} // namespace halvorin::platform
