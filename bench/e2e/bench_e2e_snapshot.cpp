// What a snap animated with pictures costs on a composited desktop (openbox
// and xcompmgr on Xvfb, 1600x1200): an xterm of one colour snapped from the
// middle of the screen to the right half through the window manager, with
// the overlay painted by the program's own Qt views. Per flight: the CPU of
// every thread of this process but the sampler's, from the command to the
// overlay's end, and the frames a second that reach the screen while the
// picture moves, counted by a sampler thread on a connection of its own that
// reads one screen row through the picture's path every half millisecond and counts
// its changes over the first 0.3 s of motion.
//
// In the same run, the baseline: a plain panel of the xterm's size and
// colour moved along the same spring at 60 Hz for as long as the springs
// run, the least a moving picture could cost.
//
// Like bench_e2e_divider, the process starts the desktop and then runs
// itself again as the measured program on that display (--measure).
//
//   bench_e2e_snapshot [rounds]    (default 10)
#include "bench/e2e/BenchTiming.h"
#include "bench/e2e/ProcessUsage.h"
#include "bench/e2e/SelfRun.h"
#include "core/WindowAction.h"
#include "e2e/support/TestDesktop.h"
#include "engine/AXWindow.h"
#include "engine/Prefs.h"
#include "engine/SnapshotAnimator.h"
#include "engine/SnapshotScene.h"
#include "engine/WindowManager.h"
#include "views/SnapshotOverlayView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <sys/syscall.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

using namespace halvorin;

namespace {

const Rect kStart(300, 400, 640, 400);
constexpr int kRow = 560;         // through the picture from start to end
constexpr double kCountFor = 0.3; // seconds of motion whose frames count

void spin(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Spins the event loop until `done` or `ms` have passed; whether it came.
bool spinUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QEventLoop loop;
        QTimer::singleShot(1, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// Reads screen row kRow from its own connection, as often as the server
// answers, and notes when it changed.
class RowSampler {
public:
    RowSampler() : m_connection(xcb_connect(nullptr, nullptr)) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_root = screen->root;
        m_width = screen->width_in_pixels;
        m_thread = std::thread([this] { run(); });
        while (m_tid.load() == 0) std::this_thread::yield();
    }
    ~RowSampler() {
        m_stop = true;
        m_thread.join();
        xcb_disconnect(m_connection);
    }
    RowSampler(const RowSampler&) = delete;
    RowSampler& operator=(const RowSampler&) = delete;

    pid_t tid() const { return m_tid; }
    void begin() {
        std::lock_guard lock(m_mutex);
        m_changes.clear();
        m_recording = true;
    }
    // The frames a second over kCountFor from the first motion: the first
    // change is the panel appearing where the window was.
    double end() {
        std::lock_guard lock(m_mutex);
        m_recording = false;
        if (m_changes.size() < 2) return 0;
        m_changes.erase(m_changes.begin());
        const auto first = m_changes.front();
        const auto n = std::count_if(m_changes.begin(), m_changes.end(),
                                     [&](auto t) { return bench::milliseconds(first, t) < kCountFor * 1000; });
        return double(n) / kCountFor;
    }

private:
    void run() {
        m_tid = static_cast<pid_t>(::syscall(SYS_gettid));
        std::size_t last = 0;
        while (!m_stop) {
            auto cookie = xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, 0, kRow, m_width, 1, ~0u);
            xcb_get_image_reply_t* reply = xcb_get_image_reply(m_connection, cookie, nullptr);
            if (!reply) continue;
            const std::string_view row(reinterpret_cast<const char*>(xcb_get_image_data(reply)),
                                       static_cast<std::size_t>(xcb_get_image_data_length(reply)));
            const std::size_t hash = std::hash<std::string_view>{}(row);
            std::free(reply);
            // A read every half millisecond sees every frame without
            // keeping the server from drawing them.
            std::this_thread::sleep_for(std::chrono::microseconds(500));
            if (hash == last) continue;
            last = hash;
            std::lock_guard lock(m_mutex);
            if (m_recording) m_changes.push_back(bench::Clock::now());
        }
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root = 0;
    std::uint16_t m_width = 0;
    std::thread m_thread;
    std::atomic<pid_t> m_tid{0};
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    bool m_recording = false;
    std::vector<bench::Clock::time_point> m_changes;
};

// The time every thread of this process but `except` has run, in seconds.
double runSecondsExcept(pid_t except) {
    long long nanoseconds = 0;
    bench::forEachThread(::getpid(), [&](const std::string& task) {
        if (task.substr(task.rfind('/') + 1) == std::to_string(except)) return;
        std::ifstream schedstat(task + "/schedstat");
        long long running = 0;
        if (schedstat >> running) nanoseconds += running;
    });
    return double(nanoseconds) / 1e9;
}

// A plain panel of one colour, moved along the springs at 60 Hz.
class PlainMover final : public QWidget {
public:
    PlainMover() {
        setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint);
        setAttribute(Qt::WA_ShowWithoutActivating);
    }
    void fly(const Rect& from, const Rect& to) {
        setGeometry(int(from.minX()), int(from.minY()), int(from.width()), int(from.height()));
        show();
        spinUntil([this] { return windowHandle() && windowHandle()->isExposed(); }, 2000);
        QElapsedTimer clock;
        clock.start();
        const double duration = SnapshotAnimator::settlingDuration();
        QTimer timer;
        timer.setTimerType(Qt::PreciseTimer);
        QEventLoop loop;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            const double t = double(clock.nsecsElapsed()) / 1e9;
            const double k = SnapshotAnimator::kSpring.progress(std::min(t, duration));
            move(int(from.minX() + (to.minX() - from.minX()) * k), int(from.minY() + (to.minY() - from.minY()) * k));
            if (t >= duration) loop.quit();
        });
        timer.start(16);
        loop.exec();
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(255, 165, 0)); }
};

struct Flight {
    double cpuMs = 0;
    double framesPerSecond = 0;
};

int measure(int rounds) {
    bench::MeasuredProgram program;
    platform::defaults().set(Prefs::key::kAnimate, true);
    SnapshotViews::install(std::make_shared<views::QtSnapshotViews>());
    spin(300);
    auto windows = AXWindow::allVisible();
    if (windows.empty() || !SnapshotAnimator::shared().canUse()) {
        std::fprintf(stderr, "bench_e2e_snapshot: no window, or pictures cannot be taken\n");
        return 1;
    }
    const AXWindowRef term = windows.front();
    RowSampler sampler;

    std::vector<double> snapCpu, beforeOverlay, snapFps, plainCpu, plainFps;
    int steppedInstead = 0;
    Rect landed;
    for (int i = 0; i < rounds + 1; ++i) {
        // xterm keeps to whole character cells: its start is near kStart.
        term->setFrame(kStart);
        if (!spinUntil([&] { return term->readFrame().value_or(Rect()).intersects(kStart); }, 3000)) {
            std::fprintf(stderr, "bench_e2e_snapshot: the xterm does not go back to its start\n");
            return 1;
        }
        spin(300);
        const Rect start = term->readFrame().value_or(kStart);
        // A fresh manager, so that no command counts as a repeat of the last.
        resetSharedInstances();
        sampler.begin();
        double cpu0 = runSecondsExcept(sampler.tid());
        bool overlaid = false;
        double shownAt = cpu0;
        WindowManager::shared().perform(WindowAction::rightHalf, term);
        spinUntil(
            [&] {
                if (!overlaid && SnapshotAnimator::shared().panel()) {
                    overlaid = true;
                    shownAt = runSecondsExcept(sampler.tid());
                }
                return overlaid && !SnapshotAnimator::shared().panel();
            },
            3000);
        const double snapMs = (runSecondsExcept(sampler.tid()) - cpu0) * 1000;
        const double fps = sampler.end();
        landed = term->readFrame().value_or(Rect());
        if (!overlaid) ++steppedInstead;
        else if (i > 0) {
            beforeOverlay.push_back((shownAt - cpu0) * 1000);
            snapCpu.push_back(snapMs);
            snapFps.push_back(fps);
        }
        spin(200);

        PlainMover plain;
        sampler.begin();
        cpu0 = runSecondsExcept(sampler.tid());
        plain.fly(start, landed);
        const double plainMs = (runSecondsExcept(sampler.tid()) - cpu0) * 1000;
        const double plainRate = sampler.end();
        if (i > 0) {
            plainCpu.push_back(plainMs);
            plainFps.push_back(plainRate);
            std::printf("round %d: snapshot %.1f ms %.0f frames/s%s, plain panel %.1f ms %.0f frames/s\n", i, snapMs,
                        fps, overlaid ? "" : " (stepped instead)", plainMs, plainRate);
        }
        spin(200);
    }
    const double s = bench::median(snapCpu), p = bench::median(plainCpu);
    std::printf("landed at %.0f,%.0f %.0fx%.0f; %d of %d flights stepped instead\n", landed.minX(), landed.minY(),
                landed.width(), landed.height(), steppedInstead, rounds + 1);
    std::printf("%-44s %10s %10s   (medians of %d rounds)\n", "", "CPU ms", "frames/s", rounds);
    std::printf("%-44s %10.1f %10.0f\n", "snapshot flight, command to overlay gone", s, bench::median(snapFps));
    std::printf("%-44s %10.1f\n", "  of it before the overlay is made", bench::median(beforeOverlay));
    std::printf("%-44s %10.1f %10.0f\n", "plain panel moved at 60 Hz as long", p, bench::median(plainFps));
    std::printf("%-44s %10.2f\n", "ratio CPU snapshot / plain panel", p > 0 ? s / p : 0);
    std::fflush(stdout);
    resetSharedInstances();
    SnapshotViews::install(nullptr);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--measure") == 0)
        return measure(argc > 2 ? std::max(1, std::atoi(argv[2])) : 10);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    test::qtApp();
    e2e::DesktopSetup setup;
    setup.compositing = true;
    setup.monitorSizes = {"1600x1200"};
    e2e::TestDesktop desktop(setup);
    desktop.launch(
        {"xterm", "-bg", "orange", "-fg", "orange", "-cr", "orange", "-b", "0", "-geometry", "80x24+300+400"});
    std::printf("openbox and xcompmgr on %s\n", desktop.display().c_str());
    std::fflush(stdout);
    return bench::runSelf(argv[0], {"--measure", std::to_string(rounds)}, desktop);
}
