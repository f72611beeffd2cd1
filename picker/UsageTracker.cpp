// Per-application usage scores, counted from activations and picks and kept in the defaults store.
#include "picker/UsageTracker.h"

#include "engine/SharedInstance.h"
#include "platform/Platform.h"
#include "platform/Version.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace halvorin {

UsageTracker& UsageTracker::shared() { return SharedInstance<UsageTracker>::get(); }

UsageTracker::UsageTracker() : m_self(this) {
    load();
    // Scores edited by hand in the settings file replace those in memory,
    // so that the next save does not put the old ones back.
    m_fileObserver = platform::current().defaultCenter().addObserver(
        platform::notification::kSettingsChangedOutside, [weak = m_self.handle()](const platform::UserInfo& info) {
            auto* self = weak.lock();
            auto keys = info.find("keys");
            if (!self || keys == info.end()) return;
            std::string_view rest = keys->second;
            while (!rest.empty()) {
                std::string_view name = rest.substr(0, rest.find('\n'));
                rest.remove_prefix(std::min(rest.size(), name.size() + 1));
                if (name == key) self->load();
            }
        });
}

UsageTracker::~UsageTracker() {
    if (!platform::isInstalled()) return;
    platform::current().defaultCenter().removeObserver(m_fileObserver);
    if (m_observer) platform::current().workspaceCenter().removeObserver(*m_observer);
    if (m_saveTimer) platform::mainQueue().cancel(*m_saveTimer);
}

void UsageTracker::load() {
    m_scores.clear();
    auto stored = platform::defaults().object(key);
    if (!stored || !stored->is_object()) return;
    for (const auto& [id, value] : stored->items()) {
        // A damaged entry (a hand edit gone wrong) is left out on its own and
        // disappears at the next save; the valid ones are kept.
        if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number()) continue;
        const Frecency f(value[0].get<double>(), value[1].get<double>());
        // A score that is not a finite, non-negative number (a hand-edited
        // or damaged file) would poison every sort that uses it; a time that
        // is not finite would keep it from ever decaying. Such entries are
        // left out and disappear at the next save.
        if (!std::isfinite(f.score) || f.score < 0 || !std::isfinite(f.updated)) continue;
        m_scores.emplace(id, f);
    }
}

void UsageTracker::start() {
    if (m_observer) return;
    auto weak = m_self.handle();
    m_observer = platform::current().workspaceCenter().addObserver(platform::notification::kDidActivateApplication,
                                                                   [weak](const platform::UserInfo& info) {
                                                                       if (auto* self = weak.lock())
                                                                           self->activated(info);
                                                                   });
}

void UsageTracker::activated(const platform::UserInfo& info) {
    auto it = info.find("pid");
    if (it == info.end()) return;
    std::int32_t pid = 0;
    const std::string& text = it->second;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), pid);
    if (error != std::errc() || end != text.data() + text.size()) return;
    // Our own windows (settings, welcome) are not usage of another
    // application, whatever identifier the desktop gives the program.
    if (pid == platform::workspace().ownPid()) return;
    for (const auto& app : platform::workspace().runningApplications()) {
        if (app.pid != pid) continue;
        if (app.activationPolicy != platform::ActivationPolicy::regular) return;
        if (app.bundleIdentifier.empty()) return;
        record(app.bundleIdentifier, kActivationWeight);
        return;
    }
}

void UsageTracker::record(const std::optional<std::string>& bundleID, double weight) {
    // The platform reports an unknown identifier as empty text.
    if (!bundleID || bundleID->empty() || *bundleID == info::kIdentifier) return;
    if (!std::isfinite(weight)) return;
    const double now = platform::mainQueue().wallClock();
    auto [it, inserted] = m_scores.try_emplace(*bundleID, Frecency(0, 0));
    it->second.bump(weight, now);
    scheduleSave();
}

void UsageTracker::scheduleSave() {
    if (m_saveScheduled) return;
    m_saveScheduled = true;
    auto weak = m_self.handle();
    m_saveTimer = platform::mainQueue().after(kSaveDelay, [weak] {
        if (auto* self = weak.lock()) self->save();
    });
}

void UsageTracker::save() {
    m_saveScheduled = false;
    m_saveTimer.reset();
    // An edit of the file not yet noticed wins over the scores in memory.
    for (const auto& changed : platform::defaults().refresh())
        if (changed == key) load();
    const double now = platform::mainQueue().wallClock();
    std::erase_if(m_scores, [now](const auto& entry) { return !(entry.second.value(now) > kPruneBelow); });
    platform::DefaultsValue stored = platform::DefaultsValue::object();
    for (const auto& [id, f] : m_scores) stored[id] = platform::DefaultsValue::array({f.score, f.updated});
    platform::defaults().set(key, std::move(stored));
}

} // namespace halvorin
