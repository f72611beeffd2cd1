// The main queue on Qt's event loop: order of timers and posts, cancelling
// (also from inside a block), repeating timers, and posts from other threads.
#include "platform/x11/X11MainQueue.h"
#include "support/QtTestApp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace halvorin::x11 {
namespace {

// Each test gets a queue of its own. GoogleTest constructs that member before it calls SetUp().
class MainQueueOnQt : public ::testing::Test {
protected:
    void SetUp() override { test::qtApp(); }
    X11MainQueue queue;
};

TEST_F(MainQueueOnQt, BlocksRunInDueOrderAndCancelledOnesNever) {
    std::string ran;
    // The latest block is asked for first, so the expected order can only come from due times, not
    // from the order of the calls.
    queue.after(0.03, [&] { ran += "late "; });
    auto cancelled = queue.after(0.01, [&] { ran += "cancelled "; });
    queue.after(0.01, [&] { ran += "soon "; });
    queue.post([&] { ran += "posted "; });
    queue.cancel(cancelled);
    queue.cancel(cancelled); // twice, and an unknown id: harmless
    queue.cancel(987654);
    EXPECT_EQ(ran, ""); // nothing runs synchronously
    // Waits for 17 characters, not for the exact text: a wrong order also ends the wait and then
    // shows up in the comparison.
    ASSERT_TRUE(test::waitUntil([&] { return ran.size() >= std::string("posted soon late ").size(); }, 2000));
    EXPECT_EQ(ran, "posted soon late ");
}

TEST_F(MainQueueOnQt, ARepeatingTimerRunsUntilItCancelsItself) {
    int count = 0;
    platform::TimerId id = 0;
    // The block captures id by reference because every() has yet to return the value it will
    // cancel.
    id = queue.every(0.005, [&] {
        if (++count == 3) queue.cancel(id);
    });
    bool later = false;
    ASSERT_TRUE(test::waitUntil([&] { return count == 3; }, 2000));
    // 0.03 s spans six periods of 0.005 s, so a timer that survived its cancelling would push
    // count past 3.
    queue.after(0.03, [&] { later = true; });
    ASSERT_TRUE(test::waitUntil([&] { return later; }, 2000));
    EXPECT_EQ(count, 3);
}

TEST_F(MainQueueOnQt, PostsFromOtherThreadsRunOnTheMainThread) {
    const auto main = std::this_thread::get_id();
    std::thread::id ranOn;
    bool ran = false;
    std::thread other([&] {
        queue.post([&] {
            ranOn = std::this_thread::get_id();
            ran = true;
        });
    });
    // After the join the post has certainly been made, so the wait covers only its delivery.
    other.join();
    ASSERT_TRUE(test::waitUntil([&] { return ran; }, 2000));
    EXPECT_EQ(ranOn, main);
}

TEST_F(MainQueueOnQt, ClocksAreTheSystemsMonotonicAndWallClocks) {
    const double a = queue.now();
    const double b = queue.now();
    EXPECT_LE(a, b);
    const double wall = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    EXPECT_NEAR(queue.wallClock(), wall, 1.0);
}

TEST_F(MainQueueOnQt, BlocksStillQueuedWhenTheQueueGoesNeverRun) {
    bool ran = false;
    {
        X11MainQueue shortLived;
        shortLived.post([&] { ran = true; });
        shortLived.after(0, [&] { ran = true; });
    }
    bool marker = false;
    // The marker on the living queue proves that the loop has turned since. Without it, ran could
    // be false merely because nothing was delivered yet.
    queue.after(0.01, [&] { marker = true; });
    ASSERT_TRUE(test::waitUntil([&] { return marker; }, 2000));
    EXPECT_FALSE(ran);
}

} // namespace
} // namespace halvorin::x11
