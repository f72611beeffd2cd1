// Watches the folders of the settings file for changes made by anyone else
// (a hand edit, a synchronised copy) and has the defaults take them in.
#pragma once

#include "platform/Defaults.h"
#include "platform/MainQueue.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

class QSocketNotifier;

namespace halvorin::x11 {

class SettingsWatch {
public:
    // Changes are taken in kSettle seconds after the last event, so that an
    // editor's several writes of one save are read once, whole.
    static constexpr double kSettle = 0.1;

    // Watches what `defaults` asks for; a folder that does not exist yet is
    // watched through its nearest existing parent until it appears.
    SettingsWatch(platform::Defaults& defaults, platform::MainQueue& queue);
    ~SettingsWatch();
    SettingsWatch(const SettingsWatch&) = delete;
    SettingsWatch& operator=(const SettingsWatch&) = delete;

private:
    void addWatches();
    void onEvents();

    platform::Defaults& m_defaults;
    platform::MainQueue& m_queue;
    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::optional<platform::TimerId> m_pending;
};

} // namespace halvorin::x11
