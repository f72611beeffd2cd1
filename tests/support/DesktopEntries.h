// Installed applications on private folders, for code that lists them
// through GIO: desktop files written into folders that XDG_DATA_HOME and
// XDG_DATA_DIRS point to, and a main queue drained by hand for the list
// handed back from the listing thread.
#pragma once

#include "platform/MainQueue.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>

namespace halvorin::test {

// A fresh folder under /tmp with user/applications (XDG_DATA_HOME) and
// system/applications (the only XDG_DATA_DIRS entry). Make it before GIO
// first reads the environment: GIO keeps what it read. Aborts when the
// folder cannot be made; the caller removes `root`.
struct ApplicationFolders {
    std::filesystem::path root, user, system;

    static ApplicationFolders make(const std::string& prefix) {
        std::string pattern = "/tmp/" + prefix + "-XXXXXX";
        if (!::mkdtemp(pattern.data())) std::abort();
        const std::filesystem::path root = pattern;
        ApplicationFolders made{root, root / "user", root / "system"};
        std::filesystem::create_directories(made.user / "applications");
        std::filesystem::create_directories(made.system / "applications");
        ::setenv("XDG_DATA_HOME", made.user.c_str(), 1);
        ::setenv("XDG_DATA_DIRS", made.system.c_str(), 1);
        return made;
    }
};

// Writes `id`.desktop into `dataDir`'s applications/: an application entry
// with the given lines.
inline void writeDesktopEntry(const std::filesystem::path& dataDir, const std::string& id, const std::string& lines) {
    std::ofstream(dataDir / "applications" / (id + ".desktop")) << "[Desktop Entry]\nType=Application\n" << lines;
}

// A main queue that runs what is posted only when asked; it has no timers.
class PostedQueue final : public platform::MainQueue {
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
    // Runs the first posted block once there is one; false after `timeout`
    // of none.
    bool runOne(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        std::unique_lock lock(m_mutex);
        if (!m_changed.wait_for(lock, timeout, [this] { return !m_posted.empty(); })) return false;
        auto block = std::move(m_posted.front());
        m_posted.pop_front();
        lock.unlock();
        block();
        return true;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_posted;
};

} // namespace halvorin::test
