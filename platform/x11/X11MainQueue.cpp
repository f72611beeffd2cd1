// The main queue on Qt's event loop.
#include "platform/x11/X11MainQueue.h"

#include <QMetaObject>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <limits>

namespace halvorin::x11 {

namespace {

// Milliseconds for a QTimer: rounded up so that a block never runs before
// its time, never negative, and within what QTimer takes.
int toMilliseconds(double seconds) {
    if (!(seconds > 0)) return 0;
    double ms = std::ceil(seconds * 1000);
    return ms >= std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(ms);
}

} // namespace

X11MainQueue::X11MainQueue() : m_context(std::make_unique<QObject>()) {}

X11MainQueue::~X11MainQueue() = default;

double X11MainQueue::now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double X11MainQueue::wallClock() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

platform::TimerId X11MainQueue::after(double delay, std::function<void()> block) {
    return start(delay, false, std::move(block));
}

platform::TimerId X11MainQueue::every(double interval, std::function<void()> block) {
    return start(interval, true, std::move(block));
}

platform::TimerId X11MainQueue::start(double seconds, bool repeating, std::function<void()> block) {
    const platform::TimerId id = m_next++;
    auto* timer = new QTimer(m_context.get());
    timer->setTimerType(Qt::PreciseTimer);
    timer->setSingleShot(!repeating);
    timer->setInterval(toMilliseconds(seconds));
    QObject::connect(timer, &QTimer::timeout, timer, [this, id, repeating, block = std::move(block)] {
        if (!repeating) {
            // Finished before it runs, so that the block may schedule anew
            // and a cancel of its own id from inside is harmless. The block
            // lives in this connection, so the timer is deleted only later.
            auto it = m_timers.find(id);
            if (it == m_timers.end()) return;
            it->second->deleteLater();
            m_timers.erase(it);
        }
        // A copy: the block may cancel its own repeating timer.
        auto run = block;
        run();
    });
    m_timers.emplace(id, timer);
    timer->start();
    return id;
}

void X11MainQueue::cancel(platform::TimerId id) {
    auto it = m_timers.find(id);
    if (it == m_timers.end()) return;
    it->second->stop();
    it->second->deleteLater();
    m_timers.erase(it);
}

void X11MainQueue::post(std::function<void()> block) {
    QMetaObject::invokeMethod(
        m_context.get(), [block = std::move(block)] { block(); }, Qt::QueuedConnection);
}

} // namespace halvorin::x11
