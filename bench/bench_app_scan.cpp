// Listing 2,000 installed applications (desktop files in a private data
// folder) the way the picker's index does, off the main thread and handed
// back, against GIO's own g_app_info_get_all on the same folder.
#include "platform/x11/X11InstalledApplications.h"
#include "tests/support/DesktopEntries.h"

#include <gio/gio.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace halvorin;

constexpr int kEntries = 2000;

// 2,000 entries, one in ten hidden from launchers, made before GIO first
// reads the environment; removed at exit.
struct Folder {
    test::ApplicationFolders folders = test::ApplicationFolders::make("halvorin-bench-apps");
    Folder() {
        for (int i = 0; i < kEntries; ++i) {
            const std::string n = std::to_string(i);
            test::writeDesktopEntry(folders.system, "org.example.App" + n,
                                    "Name=Application " + n + "\nName[de]=Anwendung " + n +
                                        "\nComment=A test application\nExec=true %U\nIcon=app-" + n +
                                        "\nCategories=Utility;\nStartupWMClass=App" + n +
                                        (i % 10 == 0 ? "\nNoDisplay=true\n" : "\n"));
        }
    }
    ~Folder() { fs::remove_all(folders.root); }
};
const Folder& folder() {
    static Folder f;
    return f;
}
const bool kMade = (folder(), true);

// The index's path: a listing thread, the list handed back to the main queue.
void BM_ListOffTheMainThread(benchmark::State& state) {
    test::PostedQueue queue;
    x11::X11InstalledApplications apps(queue);
    std::size_t listed = 0;
    for (auto _ : state) {
        apps.list([&](std::vector<platform::InstalledApplication> list) { listed = list.size(); });
        queue.runOne();
    }
    state.counters["listed"] = static_cast<double>(listed);
}
BENCHMARK(BM_ListOffTheMainThread)->Unit(benchmark::kMillisecond);

// GIO's own listing of the same entries, on the calling thread.
void BM_GioGetAll(benchmark::State& state) {
    std::size_t listed = 0;
    for (auto _ : state) {
        GList* all = g_app_info_get_all();
        listed = g_list_length(all);
        g_list_free_full(all, g_object_unref);
    }
    state.counters["listed"] = static_cast<double>(listed);
}
BENCHMARK(BM_GioGetAll)->Unit(benchmark::kMillisecond);

} // namespace
