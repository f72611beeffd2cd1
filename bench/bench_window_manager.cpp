// The window manager's perform on the simulated desktop with 50 windows:
// what one keyboard snap costs in the program itself.
#include "core/WindowAction.h"
#include "engine/Prefs.h"
#include "engine/SharedInstance.h"
#include "engine/WindowManager.h"
#include "platform/sim/SimDesktop.h"

#include <benchmark/benchmark.h>

namespace {

using namespace halvorin;

void BM_PerformWith50Windows(benchmark::State& state) {
    sim::Desktop desktop;
    platform::install(&desktop);
    resetSharedInstances();
    Prefs::registerDefaults();
    desktop.defaults().set("animate", state.range(0) != 0);
    desktop.screens().addWithMenuBar(Rect(0, 0, 1440, 900), 25);
    desktop.screens().addWithMenuBar(Rect(1440, 0, 1920, 1080), 0);
    std::vector<AXWindowRef> windows;
    for (int app = 0; app < 10; ++app) {
        desktop.addApplication(100 + app, "org.example.app" + std::to_string(app), "App");
        for (int i = 0; i < 5; ++i) {
            auto& w = desktop.addWindow(100 + app, Rect(40.0 * i, 40.0 * app, 600, 400));
            windows.push_back(AXWindow::make(w.element(), w.pid));
        }
    }
    const WindowAction actions[] = {WindowAction::leftHalf,  WindowAction::rightHalf, WindowAction::topLeft,
                                    WindowAction::lastThird, WindowAction::maximize,  WindowAction::center};
    std::size_t i = 0;
    for (auto _ : state) {
        auto frame = WindowManager::shared().perform(actions[i % 6], windows[i % windows.size()]);
        benchmark::DoNotOptimize(frame);
        // Let any flight run to its end, so animated runs measure the whole move.
        if (state.range(0)) desktop.mainQueue().advance(0.5);
        ++i;
    }
    resetSharedInstances();
    platform::install(nullptr);
}
// 0: animation off (one direct verified set); 1: a whole animated flight.
BENCHMARK(BM_PerformWith50Windows)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
