// The main queue on Qt's event loop: timers are QTimers, posts are queued
// calls, and the clocks are the system's.
#pragma once

#include "platform/MainQueue.h"

#include <memory>
#include <unordered_map>

class QObject;
class QTimer;

namespace halvorin::x11 {

class X11MainQueue final : public platform::MainQueue {
public:
    // Must be made on the thread that runs the Qt event loop.
    X11MainQueue();
    ~X11MainQueue() override;
    X11MainQueue(const X11MainQueue&) = delete;
    X11MainQueue& operator=(const X11MainQueue&) = delete;

    // Seconds of std::chrono::steady_clock.
    double now() override;
    // Seconds since 1970 of std::chrono::system_clock.
    double wallClock() override;
    platform::TimerId after(double delay, std::function<void()> block) override;
    platform::TimerId every(double interval, std::function<void()> block) override;
    void cancel(platform::TimerId id) override;
    // Safe from any thread: the block is queued to the main thread's loop.
    // Blocks still queued when the queue is destroyed never run.
    void post(std::function<void()> block) override;

private:
    platform::TimerId start(double seconds, bool repeating, std::function<void()> block);

    // Parent of the timers and target of the queued calls; deleting it drops both.
    std::unique_ptr<QObject> m_context;
    std::unordered_map<platform::TimerId, QTimer*> m_timers;
    platform::TimerId m_next = 1;
};

} // namespace halvorin::x11
