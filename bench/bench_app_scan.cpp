// Listing 2,000 installed applications (desktop files in a private data
// folder) the way the picker's index does, off the main thread and handed
// back, against GIO's own g_app_info_get_all on the same folder.
#include "platform/x11/X11InstalledApplications.h"

#include <gio/gio.h>

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace {

namespace fs = std::filesystem;
using namespace halvorin;

constexpr int kEntries = 2000;

// 2,000 entries, one in ten hidden from launchers, made before GIO first
// reads the environment; removed at exit.
struct Folder {
    fs::path root;
    Folder() {
        char pattern[] = "/tmp/halvorin-bench-apps-XXXXXX";
        if (!::mkdtemp(pattern)) std::abort();
        root = pattern;
        const fs::path apps = root / "system" / "applications";
        fs::create_directories(apps);
        fs::create_directories(root / "user");
        for (int i = 0; i < kEntries; ++i) {
            std::ofstream(apps / ("org.example.App" + std::to_string(i) + ".desktop"))
                << "[Desktop Entry]\nType=Application\nName=Application " << i << "\nName[de]=Anwendung " << i
                << "\nComment=A test application\nExec=true %U\nIcon=app-" << i
                << "\nCategories=Utility;\nStartupWMClass=App" << i << (i % 10 == 0 ? "\nNoDisplay=true\n" : "\n");
        }
        ::setenv("XDG_DATA_HOME", (root / "user").c_str(), 1);
        ::setenv("XDG_DATA_DIRS", (root / "system").c_str(), 1);
    }
    ~Folder() { fs::remove_all(root); }
};
const Folder& folder() {
    static Folder f;
    return f;
}
const bool kMade = (folder(), true);

// A main queue that the benchmark drains itself.
class Queue final : public platform::MainQueue {
public:
    double now() override { return 0; }
    double wallClock() override { return 0; }
    platform::TimerId after(double, std::function<void()>) override { return 0; }
    platform::TimerId every(double, std::function<void()>) override { return 0; }
    void cancel(platform::TimerId) override {}
    void post(std::function<void()> block) override {
        std::lock_guard lock(m_mutex);
        m_posted.push_back(std::move(block));
        m_changed.notify_all();
    }
    void runOne() {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_posted.empty(); });
        auto block = std::move(m_posted.front());
        m_posted.pop_front();
        lock.unlock();
        block();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_posted;
};

// The index's path: a listing thread, the list handed back to the main queue.
void BM_ListOffTheMainThread(benchmark::State& state) {
    Queue queue;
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
