// Snap groups on the simulated desktop with 50 windows: what grouping adds
// to a landing, forming and querying a group, each beside the reads it
// cannot avoid (every visible window's frame, every member's frame).
#include "core/WindowAction.h"
#include "engine/Prefs.h"
#include "engine/SharedInstance.h"
#include "engine/SnapGroups.h"
#include "engine/WindowManager.h"
#include "platform/sim/SimDesktop.h"

#include <benchmark/benchmark.h>

namespace {

using namespace halvorin;

constexpr int kWindows = 50;

// A display with 50 windows of 10 applications. Tiled: a 10 × 5 grid of
// cells edge to edge, so every window links to its neighbours and a group
// takes all 50. Otherwise: 48 overlapping windows and two to snap.
struct Desk {
    explicit Desk(bool tiled) {
        platform::install(&desktop);
        resetSharedInstances();
        Prefs::registerDefaults();
        desktop.defaults().set("animate", false);
        desktop.screens().addWithMenuBar(Rect(0, 0, 1440, 900), 25);
        for (int app = 0; app < 10; ++app)
            desktop.addApplication(200 + app, "org.example.app" + std::to_string(app), "App");
        for (int i = 0; i < kWindows; ++i) {
            const Rect frame = tiled ? Rect(144.0 * (i % 10), 25 + 175.0 * (i / 10), 144, 175)
                                     : Rect(20.0 * i, 30 + 10.0 * i, 600, 400);
            auto& w = desktop.addWindow(200 + i % 10, frame);
            windows.push_back(AXWindow::make(w.element(), w.pid));
        }
    }
    ~Desk() {
        resetSharedInstances();
        platform::install(nullptr);
    }
    sim::Desktop desktop;
    std::vector<AXWindowRef> windows;
};

// One landing of a keyboard snap, the two front windows taking turns at the
// halves in front of 48 others; arg 1: with snap groups (every landing regroups),
// arg 0: without (the baseline).
void BM_Landing(benchmark::State& state) {
    Desk desk(false);
    desk.desktop.defaults().set("snapGroups", state.range(0) != 0);
    auto& wm = WindowManager::shared();
    // Both in place first, so that every measured landing finds its partner.
    wm.perform(WindowAction::rightHalf, desk.windows[kWindows - 1]);
    desk.desktop.mainQueue().advance(2);
    std::size_t i = 0;
    for (auto _ : state) {
        const bool even = i % 2 == 0;
        auto frame = wm.perform(even ? WindowAction::leftHalf : WindowAction::rightHalf,
                                desk.windows[kWindows - 2 + i % 2]);
        benchmark::DoNotOptimize(frame);
        // Past the cycle period, so every perform is a plain half.
        desk.desktop.mainQueue().advance(2);
        ++i;
    }
    if (state.range(0) && SnapGroups::shared().groups.size() != 1) state.SkipWithError("the halves did not group");
}
BENCHMARK(BM_Landing)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Forming the group of all 50 tiled windows around one of them.
void BM_AutoGroupAllFifty(benchmark::State& state) {
    Desk desk(true);
    std::size_t i = 0;
    for (auto _ : state) {
        SnapGroups::shared().autoGroup(desk.windows[i++ % kWindows]);
        benchmark::DoNotOptimize(SnapGroups::shared().groups);
    }
    if (SnapGroups::shared().groups.front()->members.size() != kWindows) state.SkipWithError("not one group of 50");
}
BENCHMARK(BM_AutoGroupAllFifty)->Unit(benchmark::kMicrosecond);

// The baseline for forming: the visible windows and each one's frame, read once.
void BM_ReadEveryVisibleFrame(benchmark::State& state) {
    Desk desk(true);
    for (auto _ : state) {
        for (const auto& w : AXWindow::allVisible()) {
            auto frame = w->readFrame();
            benchmark::DoNotOptimize(frame);
        }
    }
}
BENCHMARK(BM_ReadEveryVisibleFrame)->Unit(benchmark::kMicrosecond);

// What a click or an activation asks: the intact group of a window, here
// the group of 50 (every member's frame read afresh, overlaps and links tested).
void BM_IntactGroupOfFifty(benchmark::State& state) {
    Desk desk(true);
    SnapGroups::shared().autoGroup(desk.windows[0]);
    std::size_t i = 0;
    for (auto _ : state) {
        auto group = SnapGroups::shared().intactGroup(*desk.windows[i++ % kWindows]);
        if (!group) state.SkipWithError("the group broke");
        benchmark::DoNotOptimize(group);
    }
}
BENCHMARK(BM_IntactGroupOfFifty)->Unit(benchmark::kMicrosecond);

// The baseline for querying: every member's frame, and the window list once.
void BM_ReadFiftyMemberFrames(benchmark::State& state) {
    Desk desk(true);
    for (auto _ : state) {
        for (const auto& w : desk.windows) {
            auto frame = w->readFrame();
            benchmark::DoNotOptimize(frame);
        }
        auto list = platform::windowServer().onScreenWindows();
        benchmark::DoNotOptimize(list);
    }
}
BENCHMARK(BM_ReadFiftyMemberFrames)->Unit(benchmark::kMicrosecond);

// The switch triggers' question, with 25 pairs grouped.
void BM_IsGroupedAmongTwentyFivePairs(benchmark::State& state) {
    Desk desk(true);
    for (int i = 0; i < kWindows; i += 2)
        SnapGroups::shared().groups.push_back(
            std::make_shared<SnapGroup>("pair", std::vector<AXWindowRef>{desk.windows[i], desk.windows[i + 1]}));
    std::uint32_t last = *desk.windows.back()->windowNumber();
    for (auto _ : state) benchmark::DoNotOptimize(SnapGroups::shared().isGrouped(last));
}
BENCHMARK(BM_IsGroupedAmongTwentyFivePairs)->Unit(benchmark::kMicrosecond);

} // namespace
