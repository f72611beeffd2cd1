// Window pictures on the X11 desktop, captured on a worker thread.
#include "platform/x11/X11WindowCapture.h"

#include "platform/x11/CaptureSession.h"
#include "platform/x11/Connection.h"
#include "platform/x11/Monitors.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <future>
#include <set>

namespace halvorin::x11 {

// Runs window captures on one worker thread and brings the answers back through the main queue. A
// public call wraps its work as a job, enqueue() stores it under m_mutex and writes a byte to the
// wake pipe, and work() leaves poll to run it with the session. The thread starts last because it
// uses the session and the pipe from its first pass. If the setup stops early, m_available stays
// or becomes false, no thread exists, and requests are answered with an empty result.
X11WindowCapture::X11WindowCapture(platform::MainQueue& queue, Monitors& monitors, const char* display)
    : m_queue(queue), m_monitors(monitors) {
    auto conn = Connection::open(display);
    if (!conn) return;
    m_available = CaptureSession::compositeAvailable(*conn);
    if (!m_available) return;
    if (pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        m_available = false;
        return;
    }
    m_session = std::make_unique<CaptureSession>(std::move(conn));
    m_thread = std::thread([this] { work(); });
}

X11WindowCapture::~X11WindowCapture() {
    // The flag is set before the byte is written, so the woken worker is sure to see it. The join
    // comes before the session and the pipe go, since the worker uses both. A batch already taken
    // runs to its end; jobs still in m_jobs are dropped.
    if (m_thread.joinable()) {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        const char byte = 0;
        (void)!write(m_wake[1], &byte, 1);
        m_thread.join();
    }
    m_session.reset();
    for (int fd : m_wake)
        if (fd >= 0) close(fd);
}

void X11WindowCapture::enqueue(Job job) {
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    // The job is stored before this byte, so a wake-up always finds it. A failed write on a full
    // pipe can be ignored: the bytes already there wake the worker.
    const char byte = 0;
    (void)!write(m_wake[1], &byte, 1);
}

void X11WindowCapture::work() {
    CaptureSession& session = *m_session;
    for (;;) {
        // Comes before each poll: while waiting for replies, xcb may already have read events off
        // the socket, and poll would not report those.
        session.drainEvents();
        std::deque<Job> jobs;
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping) return;
            // Takes the whole batch in one step, so the jobs run without the lock and callers can
            // add more meanwhile.
            jobs.swap(m_jobs);
        }
        for (Job& job : jobs) job(session);
        // Goes round again before sleeping, as the jobs' replies may have brought events along.
        if (!jobs.empty()) continue;
        pollfd fds[2] = {{session.fd(), POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
        if (fds[1].revents & POLLIN) {
            char buffer[64];
            // Empties the nonblocking pipe until read fails. Three requests may leave three bytes:
            // one pass clears them, and the next swap takes all three jobs.
            while (read(m_wake[0], buffer, sizeof buffer) > 0) {}
        }
        if (fds[0].revents & (POLLHUP | POLLERR)) {
            // The server went away: answer what is still asked, with nothing.
            session.drainEvents();
        }
    }
}

template <class Done, class Value>
void X11WindowCapture::deliver(Done done, Value value, const platform::CaptureCancelRef& cancel) {
    // Cancellation is tested again here, on the main queue, because it can come after the job's
    // own test. The closure does not hold `this`, so an answer already posted can run without this
    // object.
    m_queue.post([done = std::move(done), value = std::move(value), cancel] {
        if (cancel && cancel->cancelled()) return;
        done(std::move(value));
    });
}

void X11WindowCapture::shareableWindows(WindowsDone done, platform::CaptureCancelRef cancel) {
    if (!m_available) {
        deliver(std::move(done), std::optional<std::vector<platform::ShareableWindow>>(), cancel);
        return;
    }
    // Read on the calling thread and copied into the job, so the worker never touches m_monitors.
    const RootRect primary = m_monitors.primary();
    enqueue([this, done = std::move(done), cancel, primary](CaptureSession& session) mutable {
        if (cancel && cancel->cancelled()) return;
        deliver(std::move(done), session.shareableWindows(primary), cancel);
    });
}

void X11WindowCapture::captureWindow(std::uint32_t number, int maxPixelWidth, ImageDone done,
                                     platform::CaptureCancelRef cancel) {
    if (!m_available) {
        deliver(std::move(done), platform::CapturedImageRef(), cancel);
        return;
    }
    // A job cancelled while it waited ends before any capture work, and its handler is not called.
    enqueue([this, number, maxPixelWidth, done = std::move(done), cancel](CaptureSession& session) mutable {
        if (cancel && cancel->cancelled()) return;
        // Any capture starts our redirection: without it a covered window
        // has nothing of its own to read.
        if (!session.holdingRedirection()) session.holdRedirection();
        deliver(std::move(done), session.window(number, maxPixelWidth), cancel);
    });
}

void X11WindowCapture::captureArea(const Rect& area, std::vector<std::uint32_t> excluding, ImageDone done,
                                   platform::CaptureCancelRef cancel) {
    if (!m_available) {
        deliver(std::move(done), platform::CapturedImageRef(), cancel);
        return;
    }
    // Converted now, against the primary monitor of the moment of the request; a later change of
    // layout does not move the area.
    const RootRect root = fromAccessibility(area, m_monitors.primary());
    enqueue([this, root, excluding = std::move(excluding), done = std::move(done),
             cancel](CaptureSession& session) mutable {
        if (cancel && cancel->cancelled()) return;
        if (!session.holdingRedirection()) session.holdRedirection();
        const std::set<std::uint32_t> skip(excluding.begin(), excluding.end());
        deliver(std::move(done), session.area(root, skip), cancel);
    });
}

void X11WindowCapture::prepare(std::function<void()> done) {
    if (!m_available) {
        m_queue.post(std::move(done));
        return;
    }
    const RootRect primary = m_monitors.primary();
    // `done` is posted whether or not there was a window to capture, and it takes no cancellation.
    enqueue([this, done = std::move(done), primary](CaptureSession& session) mutable {
        session.holdRedirection();
        // One tiny picture: the first read sets up the shared memory.
        if (auto windows = session.shareableWindows(primary); windows && !windows->empty())
            (void)session.window(windows->front().number, 16);
        m_queue.post(std::move(done));
    });
}

void X11WindowCapture::runOnWorker(const std::function<void(CaptureSession&)>& job) {
    if (!m_available) return;
    std::promise<void> finished;
    // The references to locals hold because the caller waits below until the job has run. Calling
    // this from a job would wait forever, as the worker would be waiting for itself.
    enqueue([&job, &finished](CaptureSession& session) {
        job(session);
        finished.set_value();
    });
    finished.get_future().wait();
}

} // namespace halvorin::x11
