// Window pictures on the X11 desktop: a worker thread with its own X
// connection does every capture, so that a picture of several megabytes
// never stalls the replies the main thread waits for; answers come back on
// the main queue.
#pragma once

#include "platform/MainQueue.h"
#include "platform/WindowCapture.h"
#include "platform/x11/MonitorLayout.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace halvorin::x11 {

class CaptureSession;
class Monitors;

class X11WindowCapture final : public platform::WindowCapture {
public:
    // Opens the worker's connection to `display` (null: $DISPLAY). Areas and
    // frames are measured from the primary monitor `monitors` gives at each
    // request.
    X11WindowCapture(platform::MainQueue& queue, Monitors& monitors, const char* display = nullptr);
    // Stops the worker; answers not yet delivered are dropped. Our
    // redirection ends with its connection.
    ~X11WindowCapture() override;
    X11WindowCapture(const X11WindowCapture&) = delete;
    X11WindowCapture& operator=(const X11WindowCapture&) = delete;

    // The server has Composite 0.2 or later.
    bool available() override { return m_available; }
    void shareableWindows(WindowsDone done, platform::CaptureCancelRef cancel = nullptr) override;
    void captureWindow(std::uint32_t number, int maxPixelWidth, ImageDone done,
                       platform::CaptureCancelRef cancel = nullptr) override;
    void captureArea(const Rect& area, std::vector<std::uint32_t> excluding, ImageDone done,
                     platform::CaptureCancelRef cancel = nullptr) override;
    // Starts holding our own redirection of the top-levels (while no
    // compositing manager runs), attaches the shared memory and takes one
    // tiny picture.
    void prepare(std::function<void()> done) override;

    // For tests and benchmarks: runs `job` on the worker with its session
    // and waits for it.
    void runOnWorker(const std::function<void(CaptureSession&)>& job);

private:
    using Job = std::function<void(CaptureSession&)>;
    void enqueue(Job job);
    void work();
    // Delivers on the main queue, unless cancelled by then.
    template <class Done, class Value>
    void deliver(Done done, Value value, const platform::CaptureCancelRef& cancel);

    platform::MainQueue& m_queue;
    Monitors& m_monitors;
    bool m_available = false;
    std::unique_ptr<CaptureSession> m_session;

    std::mutex m_mutex;
    std::deque<Job> m_jobs;
    bool m_stopping = false;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
};

} // namespace halvorin::x11
