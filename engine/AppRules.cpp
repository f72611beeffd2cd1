// Launch rules: the stored dictionary and the placing passes of a launch.
#include "engine/AppRules.h"

#include "core/Geometry.h"
#include "engine/SharedInstance.h"
#include "engine/WindowManager.h"
#include "platform/Platform.h"

#include <cstdio>
#include <string>

namespace halvorin {

namespace {

std::optional<platform::RunningApplication> applicationOf(std::int32_t pid) {
    for (const auto& app : platform::workspace().runningApplications())
        if (app.pid == pid) return app;
    return std::nullopt;
}

std::optional<std::int32_t> pidFrom(const platform::UserInfo& info) {
    auto it = info.find("pid");
    if (it == info.end()) return std::nullopt;
    try {
        std::size_t used = 0;
        long value = std::stol(it->second, &used);
        if (used != it->second.size() || value <= 0 || value > INT32_MAX) return std::nullopt;
        return static_cast<std::int32_t>(value);
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace

AppRules& AppRules::shared() { return SharedInstance<AppRules>::get(); }

AppRules::AppRules() : m_self(this) {}

AppRules::~AppRules() {
    if (m_observer && platform::isInstalled()) platform::current().workspaceCenter().removeObserver(*m_observer);
}

AppRules::Rules AppRules::rules() const {
    Rules out;
    auto stored = platform::defaults().object(key);
    if (!stored || !stored->is_object()) return out;
    // One bad entry (a number, a list, an unknown action) is dropped on its
    // own: voiding them all would let the next edit write back only itself.
    for (const auto& [bundleID, value] : stored->items()) {
        if (!value.is_string()) continue;
        if (auto action = windowActionFromRawValue(value.get<std::string>())) out[bundleID] = *action;
    }
    return out;
}

void AppRules::setRules(const Rules& rules) {
    auto stored = platform::DefaultsValue::object();
    for (const auto& [bundleID, action] : rules) stored[bundleID] = std::string(rawValue(action));
    platform::defaults().set(key, stored);
    platform::current().defaultCenter().post(changed);
}

void AppRules::start() {
    if (m_observer) return;
    auto weak = m_self.handle();
    m_observer = platform::current().workspaceCenter().addObserver(platform::notification::kDidLaunchApplication,
                                                                   [weak](const platform::UserInfo& info) {
                                                                       if (auto* self = weak.lock())
                                                                           self->launched(info);
                                                                   });
}

void AppRules::launched(const platform::UserInfo& info) {
    auto pid = pidFrom(info);
    if (!pid) return;
    auto app = applicationOf(*pid);
    if (!app || app->bundleIdentifier.empty()) return;
    auto all = rules();
    auto rule = all.find(app->bundleIdentifier);
    if (rule == all.end()) return;
    // The action is fixed for this launch: later edits apply to the next one.
    apply(rule->second, *app, kAttempts, {});
}

void AppRules::apply(WindowAction action, const platform::RunningApplication& app, int attempts, Handled handled) {
    for (const AXWindowRef& window : AXWindow::windows(app)) {
        if (window->subrole() != std::string(platform::ax::kStandardWindow)) continue;
        // Not marked as handled: restored within the passes, it is placed then.
        if (window->isMinimized()) continue;
        auto number = window->windowNumber();
        if (!number || handled.contains(*number)) continue;
        handled.insert(*number);
        std::fprintf(stderr, "halvorin: applying %s to window %u\n", std::string(rawValue(action)).c_str(), *number);
        place(window, action, true);
    }
    if (attempts < 1) return;
    auto weak = m_self.handle();
    platform::mainQueue().after(kRetryInterval, [weak, action, app, attempts, handled] {
        if (auto* self = weak.lock()) self->apply(action, app, attempts - 1, handled);
    });
}

void AppRules::place(const AXWindowRef& window, WindowAction action, bool recheck) {
    auto target = WindowManager::shared().perform(action, window);
    if (!recheck || !target) return;
    auto weak = m_self.handle();
    platform::mainQueue().after(kRecheckDelay, [weak, window, target = *target] {
        if (!weak.lock()) return;
        auto frame = window->readFrame();
        // A window that refuses the size belongs centred on the target at
        // the size it has.
        if (!frame || Geometry::approxEqual(*frame, WindowManager::landingFor(*frame, target), kRecheckTolerance))
            return;
        // Back to the frame the action chose, its landing judged as any
        // move's. Running the action again here, inside the half-width
        // cycle, would take the next width instead.
        WindowManager::shared().move({{window, target}}, true, SnapshotAnimator::Style::normal);
    });
}

} // namespace halvorin
