// The virtual clock: what runs when, in which order, and what consume() costs.
#include <gtest/gtest.h>

#include "platform/sim/VirtualMainQueue.h"

#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace halvorin::sim {
namespace {

// What ran, and the clock each block saw.
struct Trace {
    // Held by reference, so the queue must outlive the trace; the tests declare the queue first
    // for that reason.
    VirtualMainQueue& queue;
    std::vector<std::pair<std::string, double>> entries;
    // The block copies the name but keeps a pointer to this Trace, so the Trace must stay in place
    // while its blocks can still run. The clock is read when the block runs, not when mark() is
    // called.
    std::function<void()> mark(std::string name) {
        return [this, name] { entries.emplace_back(name, queue.now()); };
    }
};

using Entries = std::vector<std::pair<std::string, double>>;

TEST(VirtualMainQueue, RunsDueBlocksInTimeOrderWithTiesInSchedulingOrder) {
    VirtualMainQueue queue;
    Trace trace{queue, {}};
    queue.after(2, trace.mark("late"));
    queue.after(1, trace.mark("first"));
    queue.after(1, trace.mark("second"));
    queue.after(-5, trace.mark("negative delay"));
    queue.after(3, trace.mark("outside"));

    // The delay of -5 counts as zero: the block is due at 0, not in the past.
    EXPECT_EQ(queue.nextDueTime(), 0);
    queue.advance(2.5);

    EXPECT_EQ(trace.entries, (Entries{{"negative delay", 0}, {"first", 1}, {"second", 1}, {"late", 2}}));
    EXPECT_EQ(queue.now(), 2.5);
    EXPECT_EQ(queue.pendingCount(), 1u);
    EXPECT_EQ(queue.nextDueTime(), 3);

    queue.advance(0.5); // due exactly at the end of the span
    EXPECT_EQ(trace.entries.back(), (std::pair<std::string, double>{"outside", 3}));
    EXPECT_EQ(queue.pendingCount(), 0u);
    EXPECT_EQ(queue.nextDueTime(), std::nullopt);
}

TEST(VirtualMainQueue, BlocksScheduledByBlocksRunWhenTheyFallInsideTheSpan) {
    VirtualMainQueue queue;
    Trace trace{queue, {}};
    // Runs at 1, so its children fall due at 1 (zero delay and posted), 1.5 and 6. The span ends
    // at 2, which leaves only the last one waiting.
    queue.after(1, [&] {
        trace.mark("parent")();
        queue.after(0, trace.mark("same instant"));
        queue.after(0.5, trace.mark("child"));
        queue.after(5, trace.mark("beyond"));
        queue.post(trace.mark("posted"));
    });
    queue.after(1, trace.mark("sibling"));

    queue.advance(2);

    // The sibling was scheduled before the parent's zero-delay children.
    EXPECT_EQ(trace.entries,
              (Entries{{"parent", 1}, {"sibling", 1}, {"same instant", 1}, {"posted", 1}, {"child", 1.5}}));
    EXPECT_EQ(queue.nextDueTime(), 6);
}

TEST(VirtualMainQueue, RepeatingTimersKeepTheirBeatUntilCancelled) {
    VirtualMainQueue queue;
    Trace trace{queue, {}};
    int runs = 0;
    // Declared before the timer is made because the block captures it by reference. The first beat
    // comes at 0.5, when every() has long since returned and the id is in place.
    TimerId self = 0;
    self = queue.every(0.5, [&] {
        trace.mark("tick")();
        if (++runs == 3) queue.cancel(self); // cancelling itself while it runs
    });
    TimerId other = queue.every(0.75, trace.mark("other"));
    // 1.6 lies between the other timer's beats at 1.5 and 2.25, so it runs exactly twice.
    queue.after(1.6, [&] { queue.cancel(other); });
    queue.cancel(9999); // unknown: harmless

    queue.advance(10);

    // At 1.5 the other timer goes first: its next run was scheduled at 0.75,
    // the tick's only at 1.
    EXPECT_EQ(trace.entries, (Entries{{"tick", 0.5}, {"other", 0.75}, {"tick", 1}, {"other", 1.5}, {"tick", 1.5}}));
    // Both timers are cancelled by 1.6, yet the clock still goes on to the end of the span.
    EXPECT_EQ(queue.pendingCount(), 0u);
    EXPECT_EQ(queue.now(), 10);
}

TEST(VirtualMainQueue, ConsumeMovesTheClockWithoutRunningAnything) {
    VirtualMainQueue queue;
    Trace trace{queue, {}};
    queue.after(1, trace.mark("overdue"));
    queue.after(1.5, trace.mark("also overdue"));

    // Passes both due times, 1 and 1.5, in one step.
    queue.consume(2);
    EXPECT_TRUE(trace.entries.empty());
    EXPECT_EQ(queue.now(), 2);

    // Overdue blocks run in due order at the current time; the clock never runs back.
    queue.runPending();
    EXPECT_EQ(trace.entries, (Entries{{"overdue", 2}, {"also overdue", 2}}));
    EXPECT_EQ(queue.now(), 2);
}

TEST(VirtualMainQueue, ASlowBlockDelaysLaterBlocksAndMakesATimerSkipMissedBeats) {
    VirtualMainQueue queue;
    Trace trace{queue, {}};
    bool slow = true;
    queue.every(1, [&] {
        trace.mark("tick")();
        // std::exchange hands back true once only, so just the first tick is slow.
        if (std::exchange(slow, false)) queue.consume(2.5);
    });
    queue.after(2, trace.mark("waiting"));

    queue.advance(5);

    // The tick at 1 moves the clock to 3.5. The block due at 2 then runs at 3.5, the beats at 2
    // and 3 are dropped rather than made up, and the timer goes on at 4 and 5. The time consumed
    // counts towards the span, which still ends at 5.
    EXPECT_EQ(trace.entries, (Entries{{"tick", 1}, {"waiting", 3.5}, {"tick", 4}, {"tick", 5}}));
    EXPECT_EQ(queue.now(), 5);
}

TEST(VirtualMainQueue, PostedBlocksFromAnotherThreadRunAtTheNextRunPending) {
    VirtualMainQueue queue;
    queue.setWallClockEpoch(1000);
    queue.advance(4);
    double ranAt = -1;
    // Joining the worker ensures the block is queued before the checks; ranAt is written later,
    // inside runPending().
    std::thread worker([&] { queue.post([&] { ranAt = queue.now(); }); });
    worker.join();

    EXPECT_EQ(queue.pendingCount(), 1u);
    // A posted block counts as due at the current time.
    EXPECT_EQ(queue.nextDueTime(), 4);
    queue.runPending();

    EXPECT_EQ(ranAt, 4);
    EXPECT_EQ(queue.wallClock(), 1004);
}

} // namespace
} // namespace halvorin::sim
