// Restoring a saved layout of 10 windows (5 applications, 2 windows each)
// on the simulated desktop, against writing the same 10 frames directly:
// what matching titles, grouping and raising in saved order add.
#include "app/LayoutStore.h"
#include "engine/Prefs.h"
#include "engine/SharedInstance.h"
#include "platform/sim/SimDesktop.h"

#include <benchmark/benchmark.h>

namespace {

using namespace halvorin;

// The members are destroyed in reverse order, so the refs and the layout go before the desktop
// they were made from. `windows` and `refs` share one index, in creation order.
struct Staged {
    sim::Desktop desktop;
    std::vector<sim::Window*> windows;
    std::vector<AXWindowRef> refs;
    SavedLayout layout;

    Staged() {
        platform::install(&desktop);
        resetSharedInstances();
        Prefs::registerDefaults();
        desktop.screens().addWithMenuBar(Rect(0, 0, 1440, 900), 25);
        for (int app = 0; app < 5; ++app) {
            desktop.addApplication(100 + app, "org.example.app" + std::to_string(app), "App");
            for (int i = 0; i < 2; ++i) {
                // Application 3's second window gets Rect(300, 330, 400, 250). Titles repeat
                // across applications, so a title alone does not tell two windows apart.
                auto& w = desktop.addWindow(100 + app, Rect(100.0 * app, 30 + 300.0 * i, 400, 250),
                                            "window " + std::to_string(i));
                windows.push_back(&w);
                refs.push_back(AXWindow::make(w.element(), w.pid));
            }
        }
        // Taken before any scatter, so the layout keeps the staged frames.
        layout = LayoutStore::shared().saveCurrent("Ten");
    }
    ~Staged() {
        // The shared instances go while the desktop is still installed; the desktop itself
        // outlives this body.
        resetSharedInstances();
        platform::install(nullptr);
    }
    void scatter() {
        // Each window shrinks from 400 × 250 to 300 × 200, so every one has a frame to change.
        for (std::size_t i = 0; i < windows.size(); ++i) windows[i]->frame = Rect(5.0 * i, 40, 300, 200);
    }
};

void BM_RestoreTenWindows(benchmark::State& state) {
    Staged staged;
    for (auto _ : state) {
        // Without a fresh scatter, later rounds would find the windows already in place.
        state.PauseTiming();
        staged.scatter();
        state.ResumeTiming();
        LayoutStore::shared().restore(staged.layout);
    }
}
BENCHMARK(BM_RestoreTenWindows)->Unit(benchmark::kMicrosecond);

// The lower bound: the same ten frames written, nothing looked up.
void BM_SetTenFramesDirectly(benchmark::State& state) {
    Staged staged;
    for (auto _ : state) {
        state.PauseTiming();
        staged.scatter();
        state.ResumeTiming();
        for (std::size_t i = 0; i < staged.refs.size(); ++i) {
            // Walks the layout backwards: with ten entries, ref 0 takes entry 9 and ref 9 takes
            // entry 0. The layout needs at least as many entries as there are refs, or the
            // unsigned index wraps.
            const auto& w = staged.layout.windows[staged.layout.windows.size() - 1 - i];
            staged.refs[i]->setFrame(Rect(w.x, w.y, w.width, w.height));
        }
    }
}
BENCHMARK(BM_SetTenFramesDirectly)->Unit(benchmark::kMicrosecond);

} // namespace
