// From the picker hot key to the picker panel's first paint with 30 windows on the simulated desktop, beside the parts
// it is made of: building the model alone, opening without painting, and one frame of the settled sheet.
#include "app/AppDelegate.h"
#include "engine/Prefs.h"
#include "engine/SharedInstance.h"
#include "picker/PickerModel.h"
#include "picker/PickerViews.h"
#include "picker/SnapPicker.h"
#include "platform/sim/SimDesktop.h"
#include "views/PickerView.h"
#include "views/QtPickerViews.h"

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace halvorin;

constexpr int kWindows = 30;
constexpr std::uint32_t kSpace = 49;
constexpr std::uint32_t kControlOption = 0x1800;

QApplication& app() {
    static QApplication* instance = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "bench_picker_show";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *instance;
}

// A launched program on a 1440×900 desktop: the focused editor on the left
// half and 29 windows of ten other applications behind it.
struct Scene {
    sim::Desktop desktop;
    std::shared_ptr<AppDelegate> delegate;

    explicit Scene(bool painted) {
        app();
        platform::install(&desktop);
        resetSharedInstances();
        Prefs::registerDefaults();
        PickerViews::install(painted ? std::make_shared<views::QtPickerViews>() : nullptr);
        desktop.screens().addWithMenuBar(Rect(0, 0, 1440, 900), 25);
        for (int a = 0; a < 10; ++a) {
            desktop.addApplication(100 + a, "org.example.app" + std::to_string(a), "App " + std::to_string(a));
            for (int i = 0; i < 3 && a * 3 + i < kWindows - 1; ++i)
                desktop.addWindow(100 + a, Rect(30.0 * i + 700, 20.0 * a + 40, 600, 400),
                                  "Document " + std::to_string(a * 3 + i));
        }
        desktop.addApplication(99, "org.example.editor", "Editor");
        desktop.addWindow(99, Rect(0, 25, 720, 875), "main.cpp");
        desktop.workspace().setFrontmost(99);
        delegate = std::make_shared<AppDelegate>();
        delegate->applicationDidFinishLaunching();
    }
    ~Scene() {
        SnapPicker::shared().dismiss(false);
        desktop.mainQueue().runPending();
        delegate.reset();
        resetSharedInstances();
        PickerViews::install(nullptr);
        platform::install(nullptr);
    }

    void pressHotKey() { desktop.hotKeys().press(kSpace, kControlOption); }
    views::PickerView* view() {
        auto* panel = SnapPicker::shared().panel();
        auto* hosted = panel ? dynamic_cast<views::QtPickerView*>(panel->contentView().get()) : nullptr;
        return hosted ? hosted->pickerView() : nullptr;
    }
    // What the panel shows first: the widget laid out at the panel's size and painted once.
    static void paint(views::PickerView& view, QImage& into) {
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.show();
        into.fill(Qt::transparent);
        view.render(&into);
    }
    void close() {
        SnapPicker::shared().dismiss(false);
        desktop.mainQueue().runPending();
    }
};

// The whole road: the hot key, the candidates, the ranking, the model, the
// panel and its Qt view, and the first paint of the view.
void BM_HotKeyToFirstPaint(benchmark::State& state) {
    Scene scene(true);
    QImage image(720, 875, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        scene.pressHotKey();
        views::PickerView* view = scene.view();
        if (!view) {
            state.SkipWithError("the picker did not open");
            break;
        }
        Scene::paint(*view, image);
        benchmark::DoNotOptimize(image.constBits());
        state.PauseTiming();
        scene.close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HotKeyToFirstPaint)->Unit(benchmark::kMicrosecond);

// The same road with plain views: everything but the Qt view and its paint.
void BM_HotKeyToOpenPanelWithoutPainting(benchmark::State& state) {
    Scene scene(false);
    for (auto _ : state) {
        scene.pressHotKey();
        benchmark::DoNotOptimize(SnapPicker::shared().panel());
        state.PauseTiming();
        scene.close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HotKeyToOpenPanelWithoutPainting)->Unit(benchmark::kMicrosecond);

// Baseline: the model alone, from 30 ready-made window items.
void BM_ModelAloneWith30Items(benchmark::State& state) {
    Scene scene(false);
    std::vector<PickerItem> items;
    auto windows = AXWindow::allVisible();
    for (int i = 0; i < static_cast<int>(windows.size()); ++i)
        items.push_back(PickerItem::windowItem(i, windows[static_cast<std::size_t>(i)], "Document " + std::to_string(i),
                                               "App", nullptr, false, "org.example.app"));
    for (auto _ : state) {
        PickerModel model(items, 2);
        benchmark::DoNotOptimize(model.visible());
    }
}
BENCHMARK(BM_ModelAloneWith30Items)->Unit(benchmark::kMicrosecond);

// One frame of the open sheet once the cards have risen in: what each frame
// of an animation costs.
void BM_SettledFrameWith30Cards(benchmark::State& state) {
    Scene scene(true);
    scene.pressHotKey();
    views::PickerView* view = scene.view();
    if (!view) {
        state.SkipWithError("the picker did not open");
        return;
    }
    QImage image(720, 875, QImage::Format_ARGB32_Premultiplied);
    Scene::paint(*view, image);
    scene.desktop.mainQueue().advance(2);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        view->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_SettledFrameWith30Cards)->Unit(benchmark::kMicrosecond);

} // namespace
