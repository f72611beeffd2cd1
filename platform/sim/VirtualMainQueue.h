// The simulated main queue: a virtual clock that moves only when a test says so.
#pragma once

#include "platform/MainQueue.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace halvorin::sim {

using platform::TimerId;

class VirtualMainQueue final : public platform::MainQueue {
public:
    // An arbitrary but fixed wall-clock start (14 November 2023, 22:13:20 UTC).
    static constexpr double kDefaultEpoch = 1'700'000'000;
    // Repeating timers fire at most this often, so that a zero interval
    // cannot stall advance() in an endless loop.
    static constexpr double kMinimumInterval = 1e-4;

    VirtualMainQueue() = default;
    ~VirtualMainQueue() override = default;
    VirtualMainQueue(const VirtualMainQueue&) = delete;
    VirtualMainQueue& operator=(const VirtualMainQueue&) = delete;

    // Starts at 0 and moves only through advance() and consume().
    double now() override { return m_now; }
    // The epoch plus now().
    double wallClock() override { return m_epoch + m_now; }
    void setWallClockEpoch(double secondsSince1970) { m_epoch = secondsSince1970; }

    TimerId after(double delay, std::function<void()> block) override;
    // The first run is one interval from now.
    TimerId every(double interval, std::function<void()> block) override;
    void cancel(TimerId id) override;
    // Safe from any thread; the block runs at the next runPending() or
    // advance(), at the time then current.
    void post(std::function<void()> block) override;

    // Runs every block due by now() + seconds in order of due time (blocks due
    // at the same time in the order they were scheduled), with now() set to
    // each block's due time while it runs (never earlier than the clock,
    // when a block consumed time). Blocks scheduled by those blocks run too
    // when they fall inside the span; repeating timers run once per interval
    // and, like real timers, skip the beats a slow block made them miss.
    // Ends with now() at the target (or later, when a block consumed past it).
    void advance(double seconds);
    // Runs what is due at now(), posted blocks included, and what those
    // blocks schedule for now(); the clock does not move.
    void runPending();
    // Moves now() forward without running anything: the cost of a slow call
    // inside a synchronous operation. Blocks that become overdue run, in due
    // order, at the next advance() or runPending().
    void consume(double seconds);

    // Scheduled timers and posted blocks not yet run.
    std::size_t pendingCount() const;
    // When the earliest pending block is due (now() for posted ones).
    std::optional<double> nextDueTime() const;
    // Drops every pending block without running it.
    void clear();

private:
    struct Timer {
        double due = 0;
        std::uint64_t sequence = 0;
        double interval = 0; // 0 for a one-shot block
        std::function<void()> block;
    };
    using OrderKey = std::pair<double, std::uint64_t>;

    TimerId schedule(double due, double interval, std::function<void()> block);
    void takeInbox();
    // Runs the earliest block due by `limit`; false when there is none.
    bool runNext(double limit);

    double m_now = 0;
    double m_epoch = kDefaultEpoch;
    TimerId m_nextId = 1;
    std::uint64_t m_nextSequence = 1;
    std::unordered_map<TimerId, Timer> m_timers;
    std::map<OrderKey, TimerId> m_order;

    mutable std::mutex m_inboxMutex;
    std::vector<std::function<void()>> m_inbox;
};

} // namespace halvorin::sim
