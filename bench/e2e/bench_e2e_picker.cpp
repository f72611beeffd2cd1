// How long the picker takes on a real X server with 30 client windows under
// openbox, from SnapPicker::showFilling(rightHalf) to the first paint event
// of the picker's Qt view (the QWidget inside the panel's top-level window,
// seen through an event filter), beside building the picker's model alone
// from 30 window items in the same run. The picker is dismissed without
// animation between runs.
//
// The X11 platform needs a Qt application before it connects, and the
// painted picker needs a QApplication on the xcb platform of the same
// server, which does not exist until the desktop has started. So the
// process starts the desktop and its clients, then runs itself again as
// the measured program on that display (--measure).
//
//   bench_e2e_picker [iterations]    (default 30)
#include "bench/e2e/BenchTiming.h"
#include "bench/e2e/SelfRun.h"
#include "core/WindowAction.h"
#include "e2e/support/TestDesktop.h"
#include "engine/AXWindow.h"
#include "engine/Prefs.h"
#include "engine/SharedInstance.h"
#include "engine/WindowList.h"
#include "picker/PickerModel.h"
#include "picker/PickerViews.h"
#include "picker/SnapPicker.h"
#include "platform/Platform.h"
#include "platform/x11/X11Platform.h"
#include "support/QtTestApp.h"
#include "views/PickerView.h"
#include "views/QtPickerViews.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace halvorin;
using namespace std::chrono_literals;

namespace {

using bench::Clock;
using bench::median;
using bench::milliseconds;
using bench::millisecondsSince;
constexpr int kWindows = 30;

// Notes the first paint event a widget gets and ends the waiting loop.
class FirstPaint final : public QObject {
public:
    Clock::time_point at{};
    bool seen = false;
    QEventLoop* loop = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!seen && event->type() == QEvent::Paint) {
            at = Clock::now();
            seen = true;
            if (loop) loop->quit();
        }
        return QObject::eventFilter(watched, event);
    }
};

views::PickerView* openView() {
    auto* panel = SnapPicker::shared().panel();
    auto* hosted = panel ? dynamic_cast<views::QtPickerView*>(panel->contentView().get()) : nullptr;
    return hosted ? hosted->pickerView() : nullptr;
}

void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The measured program, on the display in DISPLAY.
int measure(int iterations) {
    bench::MeasuredProgram program;
    PickerViews::install(std::make_shared<views::QtPickerViews>());
    settle();

    auto windows = AXWindow::allVisible();
    AXWindowRef focused = AXWindow::focused();
    if (!focused && !windows.empty()) focused = windows.front();
    auto screen = platform::screens().mainScreen();
    if (!focused || !screen) {
        std::fprintf(stderr, "bench_e2e_picker: no focused window or no screen\n");
        return 1;
    }
    std::printf("visible windows seen by the program: %zu\n", windows.size());

    std::vector<double> show, firstPaint;
    double firstRun = -1;
    for (int i = 0; i < iterations + 1; ++i) {
        FirstPaint watcher;
        QEventLoop loop;
        watcher.loop = &loop;
        const auto t0 = Clock::now();
        SnapPicker::shared().showFilling(WindowAction::rightHalf, *screen, focused, true);
        const auto shown = Clock::now();
        views::PickerView* view = openView();
        if (!view) {
            std::fprintf(stderr, "bench_e2e_picker: the picker did not open\n");
            return 1;
        }
        view->installEventFilter(&watcher);
        if (!watcher.seen) {
            QTimer::singleShot(5000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        view->removeEventFilter(&watcher);
        if (!watcher.seen) {
            std::fprintf(stderr, "bench_e2e_picker: no paint within 5 s\n");
            return 1;
        }
        const double paint = milliseconds(t0, watcher.at);
        if (i == 0) firstRun = paint; // cold: icons, fonts, first mapping
        else {
            firstPaint.push_back(paint);
            show.push_back(milliseconds(t0, shown));
        }
        SnapPicker::shared().dismiss(false);
        settle();
    }

    // Baseline: the model alone from 30 ready-made window items.
    std::vector<PickerItem> items;
    for (int i = 0; i < kWindows; ++i) {
        const auto& w = windows[static_cast<std::size_t>(i) % windows.size()];
        items.push_back(
            PickerItem::windowItem(i, w, "Document " + std::to_string(i), "App", nullptr, false, "org.example.app"));
    }
    std::vector<double> model;
    for (int i = 0; i < std::max(iterations, 20); ++i) {
        const auto t0 = Clock::now();
        PickerModel built(items, 2);
        volatile auto n = built.visible().size();
        (void)n;
        model.push_back(milliseconds(t0, Clock::now()));
    }

    const double paint = median(firstPaint), alone = median(model);
    std::printf("%-34s %10s   (medians of %d runs, ms)\n", "", "ms", iterations);
    std::printf("%-34s %10.3f\n", "showFilling -> first paint", paint);
    std::printf("%-34s %10.3f\n", "showFilling returns", median(show));
    std::printf("%-34s %10.3f\n", "model alone (30 items)", alone);
    std::printf("%-34s %10.1f\n", "ratio paint / model", alone > 0 ? paint / alone : 0);
    std::printf("%-34s %10.3f\n", "first (cold) run, not in median", firstRun);
    std::fflush(stdout);

    SnapPicker::shared().dismiss(false);
    settle();
    resetSharedInstances();
    PickerViews::install(nullptr);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--measure") == 0)
        return measure(argc > 2 ? std::max(20, std::atoi(argv[2])) : 30);
    const int iterations = argc > 1 ? std::max(20, std::atoi(argv[1])) : 30;

    test::qtApp();
    e2e::TestDesktop desktop({e2e::WindowManagerKind::openbox, false});
    for (int i = 0; i < kWindows; ++i) {
        const std::string geometry = "160x120+" + std::to_string(40 + (i % 6) * 250) + "+" +
                                     std::to_string(40 + (i / 6) * 180);
        desktop.launch({"xclock", "-geometry", geometry});
    }
    std::printf("openbox on %s with %d xclock windows\n", desktop.display().c_str(), kWindows);
    std::fflush(stdout);

    // The measured program inherits DISPLAY and the fixture's environment.
    return bench::runSelf(argv[0], {"--measure", std::to_string(iterations)}, desktop);
}
