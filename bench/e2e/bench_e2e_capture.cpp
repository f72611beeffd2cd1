// What window pictures cost on a real X server under openbox with six
// solid-colour xterms of 120x40 characters (overlapping, in a cascade) and
// an xclock that ticks every second, through the platform's capture service
// (the calls the picker and the move snapshots make, timed from the call to
// the answer on the main thread):
//
// - one window's picture (the bottom xterm, mostly covered), at its own size
//   and at the picker's preview width, against a root GetImage of the same
//   size from a connection of the benchmark's own, plain and through MIT-SHM;
// - the backdrop of the screen's left half without the front xterm, against
//   root GetImages of the same size;
// - what holding the redirection costs: the X server's anonymous resident
//   memory before and after (against the frames' own w×h×4 bytes), and the
//   CPU of the server and of this process over an idle stretch.
//
// One server, three states: no redirection yet, then ours (the service's
// warm-up), then xcompmgr's (started on the same server, which makes the
// service give its own back); memory and idle CPU are read in each before
// any picture is taken. The timings follow under xcompmgr, then under ours
// again once xcompmgr has gone; medians of the rounds.
//
// The server runs with glibc's mmap threshold fixed at 128 KiB: each pixmap
// of a frame's size then gets pages of its own, so that its memory shows in
// full instead of partly in heap the server had freed before.
//
//   bench_e2e_capture [rounds] [idle seconds]    (default 30 and 3)
#include "bench/e2e/BenchTiming.h"
#include "bench/e2e/ProcessUsage.h"
#include "e2e/support/ChildProcess.h"
#include "e2e/support/TestDesktop.h"
#include "platform/WindowCapture.h"
#include "platform/x11/CaptureSession.h"
#include "platform/x11/X11WindowCapture.h"
#include "support/QtTestApp.h"

#include <QEventLoop>
#include <QTimer>

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace halvorin;
using namespace std::chrono_literals;

namespace {

using bench::Clock;
using bench::median;
using bench::milliseconds;

// The picker asks for previews this many pixels wide at most (its preview
// width at scale 1).
constexpr int kPreviewPixels = 640;
const Rect kBackdrop(0, 0, 800, 1000);

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

// Root pixels read by the benchmark's own connection: the plain way, and
// through a shared-memory segment attached once.
class RootReader {
public:
    explicit RootReader(xcb_connection_t* c, xcb_window_t root) : m_c(c), m_root(root) {
        const std::size_t size = 1600 * 1000 * 4;
        m_id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
        if (m_id < 0) fail("no shared memory");
        m_addr = shmat(m_id, nullptr, 0);
        m_seg = xcb_generate_id(c);
        xcb_generic_error_t* error = xcb_request_check(c, xcb_shm_attach_checked(c, m_seg, m_id, 0));
        shmctl(m_id, IPC_RMID, nullptr);
        if (error) {
            std::free(error);
            fail("the server cannot attach our shared memory");
        }
    }
    ~RootReader() {
        xcb_shm_detach(m_c, m_seg);
        xcb_flush(m_c);
        shmdt(m_addr);
    }
    RootReader(const RootReader&) = delete;
    RootReader& operator=(const RootReader&) = delete;

    double plain(int width, int height) {
        const auto t0 = Clock::now();
        auto* image = xcb_get_image_reply(m_c,
                                          xcb_get_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, 0, 0,
                                                        static_cast<std::uint16_t>(width),
                                                        static_cast<std::uint16_t>(height), ~0u),
                                          nullptr);
        const double ms = bench::millisecondsSince(t0);
        if (!image) fail("no root image");
        std::free(image);
        return ms;
    }
    double shared(int width, int height) {
        const auto t0 = Clock::now();
        auto* reply = xcb_shm_get_image_reply(m_c,
                                              xcb_shm_get_image(m_c, m_root, 0, 0, static_cast<std::uint16_t>(width),
                                                                static_cast<std::uint16_t>(height), ~0u,
                                                                XCB_IMAGE_FORMAT_Z_PIXMAP, m_seg, 0),
                                              nullptr);
        const double ms = bench::millisecondsSince(t0);
        if (!reply) fail("no shared root image");
        std::free(reply);
        return ms;
    }

private:
    xcb_connection_t* m_c;
    xcb_window_t m_root;
    int m_id = -1;
    void* m_addr = nullptr;
    std::uint32_t m_seg = 0;
};

// Starts a capture with `start(done)` and runs the event loop until its
// answer arrives on the main thread; the picture and the time to it.
template <class Start>
std::pair<platform::CapturedImageRef, double> answered(Start start) {
    platform::CapturedImageRef picture;
    bool done = false;
    Clock::time_point at{};
    QEventLoop loop;
    const auto t0 = Clock::now();
    start([&](platform::CapturedImageRef image) {
        at = Clock::now();
        picture = std::move(image);
        done = true;
        loop.quit();
    });
    if (!done) {
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!done || !picture) fail("no picture came back");
    return {picture, milliseconds(t0, at)};
}

// Runs the event loop for `seconds` (as an idle program would wait); the
// CPU milliseconds per second each of `pids` ran meanwhile.
std::vector<double> idleCpu(const std::vector<pid_t>& pids, double seconds) {
    std::vector<double> before;
    for (pid_t pid : pids) before.push_back(bench::runSeconds(pid));
    const auto t0 = Clock::now();
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
    const double elapsed = bench::millisecondsSince(t0) / 1000;
    std::vector<double> out;
    for (std::size_t i = 0; i < pids.size(); ++i)
        out.push_back(1000 * (bench::runSeconds(pids[i]) - before[i]) / elapsed);
    return out;
}

double anonymousMegabytes(pid_t pid) {
    const auto bytes = bench::anonymousResidentBytes(pid);
    if (!bytes) fail("no /proc entry for pid " + std::to_string(pid));
    return double(*bytes) / (1 << 20);
}

struct Timings {
    std::vector<double> window, windowScaled, windowPlain, windowShared, backdrop, backdropPlain, backdropShared;
    // The check every capture begins with: our redirection brought up to
    // date, timed on the worker.
    std::vector<double> reconcile;
};

Timings timeCaptures(x11::X11WindowCapture& capture, RootReader& root, xcb_window_t window, xcb_window_t leftOut,
                     int rounds) {
    // The first of each sets up what later ones reuse (the shared segment
    // grown to size): not counted.
    Timings t;
    for (int i = 0; i <= rounds; ++i) {
        auto [picture, ms] = answered([&](auto done) { capture.captureWindow(window, 0, done); });
        auto [scaled, scaledMs] = answered([&](auto done) { capture.captureWindow(window, kPreviewPixels, done); });
        const double plain = root.plain(picture->width, picture->height);
        const double shared = root.shared(picture->width, picture->height);
        auto [backdrop, backdropMs] = answered([&](auto done) { capture.captureArea(kBackdrop, {leftOut}, done); });
        const double backdropPlain = root.plain(backdrop->width, backdrop->height);
        const double backdropShared = root.shared(backdrop->width, backdrop->height);
        double reconcile = 0;
        capture.runOnWorker([&](x11::CaptureSession& session) {
            const auto t0 = Clock::now();
            session.reconcile();
            reconcile = bench::millisecondsSince(t0);
        });
        if (scaled->width != kPreviewPixels || backdrop->width != int(kBackdrop.width()) ||
            backdrop->height != int(kBackdrop.height()))
            fail("a picture of the wrong size");
        // The measured xterm is mostly covered: its middle is its own red.
        if (picture->pixel(picture->width / 2, picture->height / 2) != 0xFFFF0000u)
            fail("the window's picture is not its own colour");
        if (i == 0) continue;
        t.window.push_back(ms);
        t.windowScaled.push_back(scaledMs);
        t.windowPlain.push_back(plain);
        t.windowShared.push_back(shared);
        t.backdrop.push_back(backdropMs);
        t.backdropPlain.push_back(backdropPlain);
        t.backdropShared.push_back(backdropShared);
        t.reconcile.push_back(reconcile);
    }
    return t;
}

void printTimings(const char* phase, const Timings& t, int width, int height) {
    std::printf("\n%s (medians, ms)%*s %9s %9s %7s %9s %7s\n", phase, int(38 - std::string(phase).size()), "", "ours",
                "GetImage", "ratio", "SHM", "ratio");
    auto line = [](const std::string& what, const std::vector<double>& ours, const std::vector<double>& plain,
                   const std::vector<double>& shared) {
        const double o = median(ours), p = median(plain), s = median(shared);
        std::printf("%-52s %9.2f %9.2f %7.2f %9.2f %7.2f\n", what.c_str(), o, p, p > 0 ? o / p : 0, s,
                    s > 0 ? o / s : 0);
    };
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    line("window picture " + size + ", own size", t.window, t.windowPlain, t.windowShared);
    line("window picture " + size + ", scaled to " + std::to_string(kPreviewPixels) + " wide", t.windowScaled,
         t.windowPlain, t.windowShared);
    line("backdrop " + std::to_string(int(kBackdrop.width())) + "x" + std::to_string(int(kBackdrop.height())) +
             " without the front xterm",
         t.backdrop, t.backdropPlain, t.backdropShared);
    std::printf("%-52s %9.2f\n", "(each begins with the redirection check)", median(t.reconcile));
}

std::size_t redirectedCount(x11::X11WindowCapture& capture) {
    std::size_t count = 0;
    capture.runOnWorker([&](x11::CaptureSession& session) { count = session.redirectedCount(); });
    return count;
}

int run(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 30;
    const double idleSeconds = argc > 2 ? std::max(1.0, std::atof(argv[2])) : 3.0;
    test::qtApp();
    ::setenv("MALLOC_MMAP_THRESHOLD_", "131072", 1);
    e2e::TestDesktop desktop({e2e::WindowManagerKind::openbox, false});
    e2e::XProbe& probe = desktop.probe();

    std::vector<xcb_window_t> terms;
    const char* colours[] = {"red", "green", "blue", "orange", "purple", "gray"};
    for (int i = 0; i < 6; ++i) {
        const std::string colour = colours[i];
        terms.push_back(desktop.launch({"xterm", "-bg", colour, "-fg", colour, "-cr", colour, "-b", "0", "-geometry",
                                        "120x40+" + std::to_string(40 + 130 * i) + "+" + std::to_string(40 + 70 * i)}));
    }
    const xcb_window_t clock = desktop.launch({"xclock", "-update", "1", "-geometry", "160x160+1400+40"});
    long long framePixels = 0;
    for (xcb_window_t w : probe.clientList()) {
        const auto frame = probe.outerFrame(w);
        if (!frame) fail("a window without a frame");
        framePixels += static_cast<long long>(frame->width() * frame->height());
    }
    const auto measured = probe.outerFrame(terms.front());
    const pid_t server = bench::childNamed("Xvfb");
    if (server <= 0 || !measured || !clock) fail("no Xvfb process or no frame\n" + desktop.diagnostics());
    auto* capture = dynamic_cast<x11::X11WindowCapture*>(&desktop.platform().windowCapture());
    if (!capture || !capture->available()) fail("no capture service with Composite on " + desktop.display());
    const pid_t self = ::getpid();
    const std::size_t windows = probe.clientList().size();
    std::printf("openbox on %s: 6 xterms 120x40 (%dx%d frames) and an xclock, %zu frames of %lld pixels in all; "
                "%d rounds, %.0f s idle\n",
                desktop.display().c_str(), int(measured->width()), int(measured->height()), windows, framePixels,
                rounds, idleSeconds);
    std::fflush(stdout);

    // No redirection yet: the start-up work dies down first.
    idleCpu({self, server}, 1);
    const auto idleNone = idleCpu({self, server}, idleSeconds);
    const double memoryNone = anonymousMegabytes(server);

    // Ours, as the program's warm-up holds it.
    bool prepared = false;
    capture->prepare([&] { prepared = true; });
    if (!test::waitUntil([&] { return prepared; }, 15000)) fail("the warm-up did not finish");
    const std::size_t ours = redirectedCount(*capture);
    const auto idleOurs = idleCpu({self, server}, idleSeconds);
    const double memoryOurs = anonymousMegabytes(server);

    // xcompmgr's: the service gives its own back once it sees the
    // compositing manager.
    const xcb_atom_t selection = probe.atom("_NET_WM_CM_S0");
    auto composited = [&] {
        auto* reply = xcb_get_selection_owner_reply(probe.connection(),
                                                    xcb_get_selection_owner(probe.connection(), selection), nullptr);
        const bool owned = reply && reply->owner != XCB_WINDOW_NONE;
        std::free(reply);
        return owned;
    };
    e2e::ChildProcess::Options options;
    options.argv = {"xcompmgr"};
    options.env = desktop.programEnvironment();
    options.logPath = desktop.folder().string() + "/xcompmgr.log";
    auto xcompmgr = std::make_unique<e2e::ChildProcess>(options);
    if (!probe.waitFor(composited, 10s)) fail("xcompmgr did not start\n" + xcompmgr->logTail());
    capture->runOnWorker([](x11::CaptureSession& session) { session.reconcile(); });
    const std::size_t oursUnder = redirectedCount(*capture);
    idleCpu({self, server, xcompmgr->pid()}, 1);
    const auto idleComposited = idleCpu({self, server, xcompmgr->pid()}, idleSeconds);
    const double memoryComposited = anonymousMegabytes(server);
    const double memoryCompositor = anonymousMegabytes(xcompmgr->pid());

    RootReader root(probe.connection(), probe.root());
    const Timings withCompositor = timeCaptures(*capture, root, terms.front(), terms.back(), rounds);
    // Ours again once xcompmgr has gone.
    xcompmgr->stop(SIGTERM, 5s);
    xcompmgr.reset();
    if (!probe.waitFor([&] { return !composited(); }, 10s)) fail("xcompmgr's selection stays owned");
    capture->runOnWorker([](x11::CaptureSession& session) { session.reconcile(); });
    if (redirectedCount(*capture) != ours) fail("our redirection did not come back");
    const Timings withOurs = timeCaptures(*capture, root, terms.front(), terms.back(), rounds);

    printTimings("with our redirection", withOurs, int(measured->width()), int(measured->height()));
    printTimings("with xcompmgr's", withCompositor, int(measured->width()), int(measured->height()));

    const double grown = memoryOurs - memoryNone;
    const double expected = double(framePixels) * 4 / (1 << 20);
    std::printf("\nXvfb anonymous memory: %.1f MB without redirection\n", memoryNone);
    std::printf("  ours, %zu frames held:   +%.1f MB (%.2f MB a frame, %.2f bytes a frame pixel; the frames' "
                "w*h*4 is %.1f MB)\n",
                ours, grown, ours ? grown / double(ours) : 0, grown * (1 << 20) / double(framePixels), expected);
    std::printf("  xcompmgr's (ours given back: %zu held): %+.1f MB, and xcompmgr itself %.1f MB (a screen-sized "
                "back buffer is %.1f MB)\n",
                oursUnder, memoryComposited - memoryNone, memoryCompositor, 1600.0 * 1000 * 4 / (1 << 20));
    std::printf("\nidle CPU (ms a second)        this process    Xvfb   xcompmgr\n");
    std::printf("  no redirection              %10.2f %7.2f\n", idleNone[0], idleNone[1]);
    std::printf("  ours                        %10.2f %7.2f\n", idleOurs[0], idleOurs[1]);
    std::printf("  xcompmgr's                  %10.2f %7.2f %10.2f\n", idleComposited[0], idleComposited[1],
                idleComposited[2]);
    if (windows != ours) std::printf("note: %zu windows but %zu frames held\n", windows, ours);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_e2e_capture: %s\n", e.what());
        return 1;
    }
}
