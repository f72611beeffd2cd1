// What the divider handle costs while the pointer rests on a seam: the
// handle shown at rest on a 26x1200 window of its own, its shimmer running,
// on Xvfb with openbox and xcompmgr (the translucent look), against a plain
// translucent 26x1200 window whose bar is painted whole on a 33 ms timer in
// the same run: CPU (every thread of this process, the scheduler's count)
// and context switches a second.
//
// Like bench_e2e_picker, the process starts the desktop and then runs itself
// again as the measured program on that display (--measure).
//
//   bench_e2e_divider [rounds]    (default 3 rounds of 3 s each)
#include "bench/e2e/BenchTiming.h"
#include "bench/e2e/ProcessUsage.h"
#include "bench/e2e/SelfRun.h"
#include "e2e/support/TestDesktop.h"
#include "manipulation/DividerHandle.h"
#include "platform/qt/QtView.h"
#include "views/DividerHandleView.h"
#include "views/QtOverlayViews.h"

#include <QApplication>
#include <QEventLoop>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace halvorin;

namespace {

constexpr int kSeconds = 3;
const QSize kSize(26, 1200);

// A 26x1200 bar painted whole 30 times a second: the least a shimmering
// handle could cost without keeping anything between frames.
class PlainBar final : public QWidget {
public:
    PlainBar() {
        setAttribute(Qt::WA_TranslucentBackground);
        setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { update(); });
        m_timer.start(views::kShimmerFrameMs);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(QRect(11, 14, 5, height() - 28), QColor(20, 20, 20, 200));
    }

private:
    QTimer m_timer;
};

struct Usage {
    double cpuMsPerSecond = 0;
    double switchesPerSecond = 0;
};

Usage runFor(int seconds) {
    const pid_t self = ::getpid();
    const double cpu0 = bench::runSeconds(self);
    const long long switches0 = bench::contextSwitches(self);
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    return {(bench::runSeconds(self) - cpu0) * 1000 / seconds,
            double(bench::contextSwitches(self) - switches0) / seconds};
}

void settle() {
    QEventLoop loop;
    QTimer::singleShot(300, &loop, &QEventLoop::quit);
    loop.exec();
}

int measure(int rounds) {
    bench::MeasuredProgram program;
    auto model = std::make_shared<HandleModel>();
    auto handle = std::make_shared<HandleView>(model);
    views::QtOverlayViews factory;
    const std::shared_ptr<platform::View> view = factory.makeDividerHandleView(handle);
    model->onChange = [view] { view->setNeedsDisplay(); };
    QWidget* widget = dynamic_cast<qt::QtView&>(*view).widget();
    widget->setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    widget->resize(kSize);
    widget->move(400, 0);
    model->setShimmering(true);

    PlainBar plain;
    plain.resize(kSize);
    plain.move(800, 0);

    std::vector<double> handleCpu, handleSwitches, plainCpu, plainSwitches;
    for (int i = 0; i < rounds; ++i) {
        widget->show();
        settle();
        const Usage h = runFor(kSeconds);
        widget->hide();
        plain.show();
        settle();
        const Usage b = runFor(kSeconds);
        plain.hide();
        handleCpu.push_back(h.cpuMsPerSecond);
        handleSwitches.push_back(h.switchesPerSecond);
        plainCpu.push_back(b.cpuMsPerSecond);
        plainSwitches.push_back(b.switchesPerSecond);
        std::printf("round %d: handle %.1f ms/s %.0f switches/s, plain bar %.1f ms/s %.0f switches/s\n", i + 1,
                    h.cpuMsPerSecond, h.switchesPerSecond, b.cpuMsPerSecond, b.switchesPerSecond);
    }
    const double h = bench::median(handleCpu), b = bench::median(plainCpu);
    std::printf("%-40s %10s %10s   (medians of %d rounds of %d s)\n", "", "CPU ms/s", "switches/s", rounds, kSeconds);
    std::printf("%-40s %10.1f %10.0f\n", "divider handle at rest, shimmering", h, bench::median(handleSwitches));
    std::printf("%-40s %10.1f %10.0f\n", "plain 26x1200 bar repainted at 30 Hz", b, bench::median(plainSwitches));
    std::printf("%-40s %10.2f\n", "ratio CPU handle / plain bar", b > 0 ? h / b : 0);
    std::fflush(stdout);
    model->onChange = nullptr;
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--measure") == 0)
        return measure(argc > 2 ? std::max(1, std::atoi(argv[2])) : 3);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    test::qtApp();
    e2e::DesktopSetup setup;
    setup.compositing = true;
    setup.monitorSizes = {"1600x1200"};
    e2e::TestDesktop desktop(setup);
    std::printf("openbox and xcompmgr on %s\n", desktop.display().c_str());
    std::fflush(stdout);
    return bench::runSelf(argv[0], {"--measure", std::to_string(rounds)}, desktop);
}
