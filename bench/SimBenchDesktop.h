// The simulated desktop the instruction counts run on: installed as the
// platform with the setting defaults registered, the drag benchmarks' screen
// under a 25-point menu bar, and an editor application (pid 100); taken
// down again when it goes.
#pragma once

#include "bench/DragPaths.h"
#include "engine/Prefs.h"
#include "engine/SharedInstance.h"
#include "platform/Platform.h"
#include "platform/sim/SimDesktop.h"

namespace halvorin::bench {

class SimBenchDesktop {
public:
    SimBenchDesktop() {
        platform::install(&desktop);
        resetSharedInstances();
        Prefs::registerDefaults();
        desktop.screens().addWithMenuBar(kDragScreen, 25);
        desktop.addApplication(100, "org.example.editor", "Editor");
    }
    ~SimBenchDesktop() {
        resetSharedInstances();
        platform::install(nullptr);
    }
    SimBenchDesktop(const SimBenchDesktop&) = delete;
    SimBenchDesktop& operator=(const SimBenchDesktop&) = delete;

    sim::Desktop desktop;
};

} // namespace halvorin::bench
