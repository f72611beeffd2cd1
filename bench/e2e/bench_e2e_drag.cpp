// How far the zone preview lags the pointer on a real X server: an xterm
// dragged by its title bar under openbox with XTest, from the motion that
// brings the pointer to the left edge to the preview panel mapped and first
// painted, beside the window manager's own answer to that motion (the
// dragged frame moving) in the same run. The snapper runs in the measured
// process with the Qt-painted overlays; the picker after a drop and the
// size restore are off, so every run starts alike.
//
// Like bench_e2e_picker, the process starts the desktop and then runs itself
// again as the measured program on that display (--measure).
//
//   bench_e2e_drag [iterations]    (default 30)
#include "bench/e2e/BenchTiming.h"
#include "bench/e2e/SelfRun.h"
#include "e2e/support/TestDesktop.h"
#include "e2e/support/XProbe.h"
#include "engine/Prefs.h"
#include "engine/SharedInstance.h"
#include "engine/WindowList.h"
#include "manipulation/DragSnapper.h"
#include "manipulation/OverlayViews.h"
#include "platform/Platform.h"
#include "platform/x11/X11Platform.h"
#include "support/QtTestApp.h"
#include "views/QtOverlayViews.h"

#include <QApplication>
#include <QEvent>

#include <xcb/xtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

using namespace halvorin;
using namespace std::chrono_literals;

namespace {

using bench::Clock;
using bench::median;
using bench::milliseconds;

constexpr double kStep = 6; // pointer steps, less than half a title bar

// Notes the first paint of any widget after it is armed.
class FirstPaint final : public QObject {
public:
    std::optional<Clock::time_point> at;
    bool armed = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (armed && !at && event->type() == QEvent::Paint) at = Clock::now();
        return QObject::eventFilter(watched, event);
    }
};

class Pointer {
public:
    explicit Pointer(e2e::XProbe& probe) : m_probe(probe) {}
    void moveTo(Point p) {
        xcb_test_fake_input(m_probe.connection(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_probe.root(),
                            static_cast<std::int16_t>(std::lround(p.x)), static_cast<std::int16_t>(std::lround(p.y)),
                            0);
        m_probe.sync();
    }
    void button(bool press) {
        xcb_test_fake_input(m_probe.connection(), press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME,
                            XCB_WINDOW_NONE, 0, 0, 0);
        m_probe.sync();
    }

private:
    e2e::XProbe& m_probe;
};

bool previewMapped(e2e::XProbe& probe) {
    const auto own = static_cast<std::uint32_t>(::getpid());
    for (const auto& overlay : probe.overlays())
        if (overlay.pid == own && overlay.frame.minX() < 200) return true;
    return false;
}

int measure(int iterations, xcb_window_t term) {
    bench::MeasuredProgram program;
    platform::defaults().set(Prefs::key::kPickerAfterDrag, false);
    platform::defaults().set(Prefs::key::kRestoreSizeOnDragOut, false);
    OverlayViews::install(std::make_shared<views::QtOverlayViews>());
    FirstPaint paints;
    qApp->installEventFilter(&paints);

    e2e::XProbe probe(std::getenv("DISPLAY"));
    probe.watch(term);
    Pointer pointer(probe);
    // Each run starts from the xterm's first frame (a size in whole cells).
    const auto first = probe.outerFrame(term);
    if (!first) return 1;
    const Rect kStart = *first;
    std::vector<double> wm, mapped, painted;
    int status = 0;
    {
        DragSnapper snapper;
        snapper.start();
        for (int i = 0; i < iterations + 1 && status == 0; ++i) {
            probe.moveResize(term, kStart);
            if (!probe.waitFor([&] { return probe.outerFrame(term) == kStart; }, 5s)) {
                std::fprintf(stderr, "bench_e2e_drag: the xterm does not go back to its start\n");
                status = 1;
                break;
            }
            // Along the title bar until the window manager moves the window,
            // then to a point just short of the edge zone.
            Point p{kStart.midX(), kStart.minY() + 10};
            pointer.moveTo(p);
            pointer.button(true);
            for (int k = 0; k < 16 && probe.outerFrame(term) == kStart; ++k) {
                p.x -= kStep;
                pointer.moveTo(p);
                probe.waitFor([&] { return probe.outerFrame(term) != kStart; }, 100ms);
            }
            while (p.x > 12) {
                p.x = std::max(12.0, p.x - kStep);
                pointer.moveTo(p);
                probe.waitFor(
                    [&] {
                        auto f = probe.outerFrame(term);
                        return f && f->contains(p);
                    },
                    1s);
            }
            const auto before = probe.outerFrame(term);

            std::optional<Clock::time_point> moved, shown;
            paints.at.reset();
            paints.armed = true;
            const auto t0 = Clock::now();
            pointer.moveTo({2, p.y});
            const bool all = probe.waitFor(
                [&] {
                    const auto now = Clock::now();
                    if (!moved && probe.outerFrame(term) != before) moved = now;
                    if (!shown && previewMapped(probe)) shown = now;
                    return moved && shown && paints.at;
                },
                5s);
            paints.armed = false;
            pointer.button(false);
            if (!all) {
                std::fprintf(stderr, "bench_e2e_drag: run %d: the window %s, the preview %s, %s paint\n", i,
                             moved ? "moved" : "did not move", shown ? "showed" : "did not show",
                             paints.at ? "a" : "no");
                status = 1;
                break;
            }
            // The drop lands the window in the left half and the preview goes.
            probe.waitFor([&] { return !previewMapped(probe) && probe.outerFrame(term) != before; }, 5s);
            // Untimed: the engine checks the landing a little later and may
            // correct it; the next run moves the window only after that.
            probe.waitFor([] { return false; }, 400ms);
            if (i == 0) continue; // cold: the panels are made and first shown
            wm.push_back(milliseconds(t0, *moved));
            mapped.push_back(milliseconds(t0, *shown));
            painted.push_back(milliseconds(t0, *paints.at));
        }
    }
    if (status == 0) {
        const double follow = median(wm), paint = median(painted);
        std::printf("%-40s %10s   (medians of %d runs, ms)\n", "", "ms", iterations);
        std::printf("%-40s %10.3f\n", "pointer at the edge -> window moved (WM)", follow);
        std::printf("%-40s %10.3f\n", "pointer at the edge -> preview mapped", median(mapped));
        std::printf("%-40s %10.3f\n", "pointer at the edge -> preview painted", paint);
        std::printf("%-40s %10.1f\n", "ratio painted / WM", follow > 0 ? paint / follow : 0);
        std::fflush(stdout);
    }
    qApp->removeEventFilter(&paints);
    resetSharedInstances();
    OverlayViews::install(nullptr);
    return status;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 2 && std::strcmp(argv[1], "--measure") == 0)
        return measure(argc > 3 ? std::max(10, std::atoi(argv[3])) : 30,
                       static_cast<xcb_window_t>(std::strtoul(argv[2], nullptr, 10)));
    const int iterations = argc > 1 ? std::max(10, std::atoi(argv[1])) : 30;

    test::qtApp();
    e2e::TestDesktop desktop({e2e::WindowManagerKind::openbox, false});
    const xcb_window_t term = desktop.launch({"xterm", "-T", "dragged", "-geometry", "80x24+500+300"});
    std::printf("openbox on %s, one xterm dragged to the left edge\n", desktop.display().c_str());
    std::fflush(stdout);
    return bench::runSelf(argv[0], {"--measure", std::to_string(term), std::to_string(iterations)}, desktop);
}
