// The installed applications through GIO: the XDG desktop files a launcher
// shows, and launching one by its desktop-file id.
#pragma once

#include "platform/InstalledApplications.h"
#include "platform/MainQueue.h"

#include <mutex>
#include <thread>

namespace halvorin::x11 {

class X11InstalledApplications final : public platform::InstalledApplications {
public:
    explicit X11InstalledApplications(platform::MainQueue& queue) : m_queue(queue) {}
    // Waits for a listing still running.
    ~X11InstalledApplications() override;
    X11InstalledApplications(const X11InstalledApplications&) = delete;
    X11InstalledApplications& operator=(const X11InstalledApplications&) = delete;

    // scan() on a thread of its own.
    void list(ListDone done) override;
    std::optional<platform::InstalledApplication> find(const std::string& id) override;
    // Through GIO: the entry's Exec with its field codes expanded into an
    // argument list that is started directly, or its session-bus
    // activation; the pid of a process started directly.
    platform::LaunchResult launch(const std::string& id) override;

    // The listing itself, on the calling thread: g_app_info_get_all, kept
    // where g_app_info_should_show says so, in GIO's order. Safe off the
    // main thread (GIO guards its index of desktop files).
    static std::vector<platform::InstalledApplication> scan();

private:
    platform::MainQueue& m_queue;
    std::mutex m_mutex;
    std::thread m_worker;
};

} // namespace halvorin::x11
