// How much the user has used each application lately: frecency scores by bundle identifier, kept under "appUsage".
#pragma once

#include "core/Frecency.h"
#include "core/WeakSelf.h"
#include "platform/MainQueue.h"
#include "platform/Notifications.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace halvorin {

// Fed by application activations (+1.0, once started) and by picks in the
// picker (+3.0). Changes reach the defaults store 5 s after the first change
// that follows a save, all together; whatever is not yet saved when the
// program quits is lost. Main thread only.
class UsageTracker {
public:
    // The defaults key: bundle identifier → [score, seconds since 1970].
    static constexpr std::string_view key = "appUsage";
    static constexpr double kActivationWeight = 1.0;
    static constexpr double kPickWeight = 3.0;
    static constexpr double kSaveDelay = 5.0;
    // Entries whose value has decayed to this or below are dropped at a save.
    static constexpr double kPruneBelow = 0.01;

    static UsageTracker& shared();

    // Reads the stored scores.
    UsageTracker();
    ~UsageTracker();
    UsageTracker(const UsageTracker&) = delete;
    UsageTracker& operator=(const UsageTracker&) = delete;

    // Begins counting application activations; later calls do nothing.
    void start();
    bool isStarted() const { return m_observer.has_value(); }

    // Adds `weight` to the application's score now and schedules a save.
    // Nothing for an absent or empty identifier, the program's own, or a
    // weight that is not a finite number.
    void record(const std::optional<std::string>& bundleID, double weight);

    const std::map<std::string, Frecency>& scores() const { return m_scores; }
    bool saveScheduled() const { return m_saveScheduled; }

private:
    void load();
    void activated(const platform::UserInfo& info);
    void scheduleSave();
    void save();

    std::map<std::string, Frecency> m_scores;
    std::optional<platform::NotificationCenter::Token> m_observer;
    platform::NotificationCenter::Token m_fileObserver = 0;
    bool m_saveScheduled = false;
    std::optional<platform::TimerId> m_saveTimer;
    // Callbacks hold this weakly: the tracker can go (tests reset it) while
    // a save is pending or the observer is installed.
    WeakSelf<UsageTracker> m_self;
};

} // namespace halvorin
