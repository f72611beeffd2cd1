// Launch rules: an application (by its desktop-file id) tied to a window
// action, and the placing of that application's windows when it launches.
#pragma once

#include "core/Rect.h"
#include "core/WeakSelf.h"
#include "core/WindowAction.h"
#include "engine/AXWindow.h"
#include "platform/Notifications.h"
#include "platform/Workspace.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace halvorin {

class AppRules {
public:
    using Rules = std::map<std::string, WindowAction>;

    // The defaults key: bundle identifier → action case name.
    static constexpr std::string_view key = "appRules";
    // Posted on the default notification centre after every write, so that
    // the tray menu shows the rules at once.
    static constexpr std::string_view changed = "HalvorinAppRulesChanged";
    // 32 retries 0.25 s apart: the windows of the first 8 s are placed.
    static constexpr int kAttempts = 32;
    static constexpr double kRetryInterval = 0.25;
    static constexpr double kRecheckDelay = 0.8;
    static constexpr double kRecheckTolerance = 6;

    static AppRules& shared();
    AppRules();
    ~AppRules();
    AppRules(const AppRules&) = delete;
    AppRules& operator=(const AppRules&) = delete;

    // Read afresh from the defaults at each call, never written back by a
    // read. Entries whose value is not the name of an action are left out;
    // the others stay (a stored value that is not a dictionary is no rules).
    Rules rules() const;
    // Stores the whole dictionary, replacing what was there.
    void setRules(const Rules& rules);

    // Begins watching application launches; again does nothing.
    void start();

private:
    using Handled = std::set<std::uint32_t>;

    void launched(const platform::UserInfo& info);
    void apply(WindowAction action, const platform::RunningApplication& app, int attempts, Handled handled);
    void place(const AXWindowRef& window, WindowAction action, bool recheck);

    std::optional<platform::NotificationCenter::Token> m_observer;
    // Delayed steps hold this weakly and do nothing once the rules are gone.
    WeakSelf<AppRules> m_self;
};

} // namespace halvorin
