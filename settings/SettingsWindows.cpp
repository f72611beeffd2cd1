// The settings windows' factory: the plain default and the installed one.
#include "settings/SettingsWindows.h"

#include "settings/WelcomeTour.h"

namespace halvorin {

namespace {
// Keeps one process-wide window factory and falls back to a single plain one while none is
// installed. The slot sits in a function-local static, so it is ready at first use even during
// another file's static initialisation.
std::shared_ptr<SettingsWindows>& installed() {
    static std::shared_ptr<SettingsWindows> windows;
    return windows;
}
} // namespace

std::unique_ptr<SettingsWindow> SettingsWindows::makeSettingsWindow(SettingsView&) {
    return std::make_unique<PlainSettingsWindow>();
}

std::unique_ptr<SettingsWindow> SettingsWindows::makeWelcomeWindow(WelcomeTour& tour) {
    auto window = std::make_unique<PlainSettingsWindow>();
    window->onShown = [&tour] { tour.appeared(); };
    window->onHidden = [&tour] { tour.disappeared(); };
    return window;
}

SettingsWindows& SettingsWindows::current() {
    static SettingsWindows plain;
    // The returned reference does not keep the factory alive: a later install() may destroy it.
    auto& windows = installed();
    return windows ? *windows : plain;
}

void SettingsWindows::install(std::shared_ptr<SettingsWindows> windows) { installed() = std::move(windows); }

} // namespace halvorin
