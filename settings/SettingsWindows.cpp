// The settings windows' factory: the plain default and the installed one.
#include "settings/SettingsWindows.h"

namespace halvorin {

namespace {
std::shared_ptr<SettingsWindows>& installed() {
    static std::shared_ptr<SettingsWindows> windows;
    return windows;
}
} // namespace

std::unique_ptr<SettingsWindow> SettingsWindows::makeSettingsWindow(SettingsView&) {
    return std::make_unique<PlainSettingsWindow>();
}

SettingsWindows& SettingsWindows::current() {
    static SettingsWindows plain;
    auto& windows = installed();
    return windows ? *windows : plain;
}

void SettingsWindows::install(std::shared_ptr<SettingsWindows> windows) { installed() = std::move(windows); }

} // namespace halvorin
