// The virtual-clock main queue: blocks run in due order as tests advance time.
#include "platform/sim/VirtualMainQueue.h"

#include <algorithm>
#include <cmath>

namespace halvorin::sim {

namespace {
// Negative and NaN delays mean "as soon as possible"; an infinite one never comes.
double sanitizedDelay(double delay) { return delay > 0 ? delay : 0; }
} // namespace

TimerId VirtualMainQueue::schedule(double due, double interval, std::function<void()> block) {
    TimerId id = m_nextId++;
    std::uint64_t sequence = m_nextSequence++;
    m_timers.emplace(id, Timer{due, sequence, interval, std::move(block)});
    m_order.emplace(OrderKey{due, sequence}, id);
    return id;
}

TimerId VirtualMainQueue::after(double delay, std::function<void()> block) {
    return schedule(m_now + sanitizedDelay(delay), 0, std::move(block));
}

TimerId VirtualMainQueue::every(double interval, std::function<void()> block) {
    double step = std::isfinite(interval) ? std::max(interval, kMinimumInterval) : kMinimumInterval;
    return schedule(m_now + step, step, std::move(block));
}

void VirtualMainQueue::cancel(TimerId id) {
    auto it = m_timers.find(id);
    if (it == m_timers.end()) return;
    m_order.erase(OrderKey{it->second.due, it->second.sequence});
    m_timers.erase(it);
}

void VirtualMainQueue::post(std::function<void()> block) {
    std::lock_guard lock(m_inboxMutex);
    m_inbox.push_back(std::move(block));
}

void VirtualMainQueue::takeInbox() {
    std::vector<std::function<void()>> posted;
    {
        std::lock_guard lock(m_inboxMutex);
        posted.swap(m_inbox);
    }
    for (auto& block : posted) schedule(m_now, 0, std::move(block));
}

bool VirtualMainQueue::runNext(double limit) {
    takeInbox();
    if (m_order.empty() || m_order.begin()->first.first > limit) return false;
    TimerId id = m_order.begin()->second;
    m_order.erase(m_order.begin());
    Timer& timer = m_timers.at(id);
    // A block consumed past this one's due time: the clock never runs back.
    m_now = std::max(m_now, timer.due);
    // The block leaves the table while it runs so that it may cancel its own
    // timer (or any other) without destroying itself mid-call.
    std::function<void()> block = std::move(timer.block);
    double interval = timer.interval;
    double due = timer.due;
    if (interval == 0) m_timers.erase(id);
    block();
    if (interval > 0) {
        auto again = m_timers.find(id);
        if (again != m_timers.end()) {
            // Still scheduled: the timer keeps its beat (one interval after
            // this run's due time, not after a late run) and, like a real
            // timer, skips the beats that a slow block made it miss.
            double next = due + interval;
            if (next < m_now) next += interval * std::ceil((m_now - next) / interval);
            again->second.due = next;
            again->second.sequence = m_nextSequence++;
            again->second.block = std::move(block);
            m_order.emplace(OrderKey{again->second.due, again->second.sequence}, id);
        }
    }
    return true;
}

void VirtualMainQueue::advance(double seconds) {
    double target = m_now + sanitizedDelay(seconds);
    while (runNext(target)) {}
    m_now = std::max(m_now, target);
}

void VirtualMainQueue::runPending() {
    while (runNext(m_now)) {}
}

void VirtualMainQueue::consume(double seconds) { m_now += sanitizedDelay(seconds); }

std::size_t VirtualMainQueue::pendingCount() const {
    std::lock_guard lock(m_inboxMutex);
    return m_timers.size() + m_inbox.size();
}

std::optional<double> VirtualMainQueue::nextDueTime() const {
    {
        std::lock_guard lock(m_inboxMutex);
        if (!m_inbox.empty()) return m_now;
    }
    if (m_order.empty()) return std::nullopt;
    return m_order.begin()->first.first;
}

void VirtualMainQueue::clear() {
    // Blocks are taken out before they are destroyed: one that owns a panel
    // or another timer's owner may cancel or schedule while it goes.
    while (true) {
        std::vector<std::function<void()>> inbox;
        {
            std::lock_guard lock(m_inboxMutex);
            inbox.swap(m_inbox);
        }
        auto timers = std::move(m_timers);
        m_timers.clear();
        m_order.clear();
        if (inbox.empty() && timers.empty()) return;
    }
}

} // namespace halvorin::sim
