// Launching an application into a spot.
#include "picker/LaunchPlacer.h"

#include "picker/LaunchPlaceholder.h"
#include "picker/PickerViews.h"
#include "platform/Platform.h"

#include <cstdio>
#include <memory>

namespace halvorin::LaunchPlacer {

namespace {

using Done = std::function<void(const AXWindowRef&)>;

// The first standard, unminimised window not in `excluding`.
AXWindowRef search(const Launched& launched, const std::set<std::uint32_t>* excluding) {
    for (const auto& window : windowsOf(launched)) {
        // An unreadable subrole is passed over; an unreadable minimised
        // state counts as not minimised.
        if (!(window->subrole() == platform::ax::kStandardWindow) || window->isMinimized()) continue;
        // A window whose number can't be read is looked up as 0, so it passes as new unless 0
        // itself was recorded.
        if (excluding && excluding->count(window->windowNumber().value_or(0))) continue;
        return window;
    }
    return nullptr;
}

void waitForWindow(Launched launched, std::set<std::uint32_t> excluding, int attempts, Done done) {
    AXWindowRef window = search(launched, &excluding);
    // `attempts` counts down from 50, so this holds in one round only: after 20 waits of 0.2 s, 4
    // s in. A new window found by the first search still wins.
    if (!window && attempts == kUnexcludedAttempt) window = search(launched, nullptr);
    if (window) {
        done(window);
        return;
    }
    // Checked after the search, so the round with 0 left still looks once: 51 searches around 50
    // waits.
    if (attempts <= 0) {
        done(nullptr);
        return;
    }
    // The timer's callback owns all that the next round needs, since this call returns before it
    // runs; `mutable` lets it move the set and callback on instead of copying them.
    platform::mainQueue().after(kRetryDelay, [launched = std::move(launched), excluding = std::move(excluding),
                                              attempts, done = std::move(done)]() mutable {
        waitForWindow(std::move(launched), std::move(excluding), attempts - 1, std::move(done));
    });
}

} // namespace

std::vector<AXWindowRef> windowsOf(const Launched& launched) {
    std::vector<AXWindowRef> out;
    for (const auto& app : platform::workspace().runningApplications()) {
        // An empty id matches nothing here; otherwise it would claim every running application
        // that has no id.
        const bool ours = (launched.pid && app.pid == *launched.pid) ||
                          (!launched.bundleID.empty() && app.bundleIdentifier == launched.bundleID);
        if (!ours) continue;
        for (auto& window : AXWindow::windows(app)) out.push_back(std::move(window));
    }
    return out;
}

void bringForward(const AXWindowRef& window) {
    auto& ax = platform::accessibility();
    ax.setAttributeValue(window->element(), platform::ax::kMain, platform::AXValue(true));
    ax.performAction(window->element(), platform::ax::kRaise);
    // Raising orders the window within its application, so the application is then made frontmost
    // too, found by the window's pid.
    for (const auto& app : platform::workspace().runningApplications())
        if (app.pid == window->pid()) {
            ax.setAttributeValue(ax.application(app.pid), platform::ax::kFrontmost, platform::AXValue(true));
            break;
        }
}

void launch(const std::string&, const std::string& bundleID, const std::string& name, const Rect& into,
            const std::function<void(const AXWindowRef&)>& place) {
    auto& installed = platform::installedApplications();
    const auto entry = installed.find(bundleID);
    auto placeholder = std::make_shared<LaunchPlaceholder>(
        into, entry ? PickerViews::current().installedAppIcon(entry->icon) : nullptr, name);

    // The windows that were there before the launch are not its new window.
    std::set<std::uint32_t> excluding;
    // Must run before the launch, or the new window could be recorded as an old one. No process id
    // exists yet, so the id alone selects.
    for (const auto& window : windowsOf({bundleID, std::nullopt}))
        if (auto number = window->windowNumber()) excluding.insert(*number);

    const platform::LaunchResult result = installed.launch(bundleID);
    if (!result.launched && !result.error.empty())
        std::fprintf(stderr, "halvorin: could not open %s: %s\n", bundleID.c_str(), result.error.c_str());
    // Posted even when the launch has already failed, so neither outcome runs inside the caller's
    // call. The captures are copies because the reference parameters may be gone by then.
    platform::mainQueue().post([result, bundleID, excluding = std::move(excluding), placeholder, place]() mutable {
        if (!result.launched) {
            placeholder->fail();
            return;
        }
        waitForWindow({bundleID, result.pid}, std::move(excluding), kAttempts,
                      [placeholder, place](const AXWindowRef& window) {
                          if (!window) {
                              placeholder->fail();
                              return;
                          }
                          // The window is placed before it is raised and activated; with no
                          // `place` it still comes forward where it opened.
                          placeholder->close();
                          if (place) place(window);
                          bringForward(window);
                      });
    });
}

} // namespace halvorin::LaunchPlacer
