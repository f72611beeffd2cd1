// The simulated window pictures: answers on the virtual clock, staged
// pictures and failures, scaling, cancelling.
#include <gtest/gtest.h>

#include "support/SimDesktopFixture.h"

namespace halvorin::sim {
namespace {

// Asks the simulated capture for pictures of windows and areas and checks when the answers come
// and what they hold. Answers are delivered from the main queue, so a test makes its requests,
// then advances the clock or runs the pending work, and only then looks at what its callbacks
// collected. Delays, failures and availability are staged on the capture object before the request
// they should affect.
class SimWindowCaptureTest : public test::SimDesktopFixture {
protected:
    SimWindowCapture& capture() { return desktop.windowCapture(); }
};

TEST_F(SimWindowCaptureTest, AnswersArriveOnTheClockInTheOrderTheirDelaysGive) {
    desktop.addApplication(10, "org.example.a", "A");
    Window& a = desktop.addWindow(10, Rect(0, 0, 400, 300));
    Window& b = desktop.addWindow(10, Rect(100, 100, 1600, 1000));
    capture().setAvailable(true);
    // The window asked for first gets the longer delay, so the answers must arrive in the opposite
    // order to the requests.
    capture().setWindowDelay(a.number, 0.1);
    capture().setWindowDelay(b.number, 0.05);

    std::vector<std::pair<std::uint32_t, platform::CapturedImageRef>> answers;
    // The number is copied into each callback because w belongs to the loop, which has ended by
    // the time the answers arrive.
    for (Window* w : {&a, &b})
        capture().captureWindow(w->number, 1280,
                                [&answers, n = w->number](auto image) { answers.emplace_back(n, image); });
    EXPECT_TRUE(answers.empty()) << "never inside the call";
    advance(0.05);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].first, b.number);
    // Wider than asked: scaled down, keeping its shape.
    EXPECT_EQ(answers[0].second->width, 1280);
    // 1600 points reduced to 1280 is a factor of 0.8, which takes the height from 1000 to 800.
    EXPECT_EQ(answers[0].second->height, 800);
    // The staged picture is filled with a colour derived from the window's number, so one pixel
    // shows whose picture it is.
    EXPECT_EQ(answers[0].second->pixel(0, 0), SimWindowCapture::colourOf(b.number));
    advance(0.05);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1].second->width, 400) << "never scaled up";

    // The window list, front to back, without minimised windows.
    desktop.setMinimized(a, true);
    std::optional<std::vector<platform::ShareableWindow>> list;
    capture().shareableWindows([&](auto l) { list = l; });
    desktop.mainQueue().runPending();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ(list->front(), (platform::ShareableWindow{b.number, 10, b.frame}));
}

TEST_F(SimWindowCaptureTest, UnavailableFailedAndCancelledCaptures) {
    desktop.addApplication(10, "org.example.a", "A");
    Window& a = desktop.addWindow(10, Rect(0, 0, 400, 300));
    int answers = 0;
    // Starts as a real picture, so that finding it empty later proves that an empty answer arrived
    // and replaced it.
    platform::CapturedImageRef last = platform::CapturedImage::filled(1, 1, 0);
    auto keep = [&](platform::CapturedImageRef image) {
        ++answers;
        last = std::move(image);
    };

    // Unavailable: every answer is empty, but still comes.
    capture().captureWindow(a.number, 0, keep);
    desktop.mainQueue().runPending();
    EXPECT_EQ(answers, 1);
    EXPECT_FALSE(last);

    capture().setAvailable(true);
    capture().failWindow(a.number);
    capture().captureWindow(a.number, 0, keep);
    // The area leaves out the window that is set to fail, and it is requested second, so last ends
    // up holding the area's picture.
    capture().captureArea(Rect(0, 0, 50.5, 20), {a.number}, keep);
    desktop.mainQueue().runPending();
    EXPECT_EQ(answers, 3);
    ASSERT_TRUE(last) << "the backdrop still comes";
    // A fractional width is rounded up: 50.5 becomes 51.
    EXPECT_EQ(last->width, 51);
    EXPECT_EQ(capture().areaRequests().back().excluding, std::vector<std::uint32_t>{a.number});

    // A cancelled capture never answers.
    auto cancel = std::make_shared<platform::CaptureCancel>();
    capture().setDelay(0.2);
    capture().captureArea(Rect(0, 0, 10, 10), {}, keep, cancel);
    advance(0.1);
    // Cancelled at 0.1 s, halfway to the answer due at 0.2 s. The advance after it goes on to 0.3
    // s, so a late answer would have shown up.
    cancel->cancel();
    advance(0.2);
    EXPECT_EQ(answers, 3);
    // The dropped answer is counted by the capture, although the callback never hears of it.
    EXPECT_EQ(capture().cancelledAnswers(), 1);
}

} // namespace
} // namespace halvorin::sim
