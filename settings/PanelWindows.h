// The program's two ordinary windows, the settings window and the welcome
// tour: each made on first use, kept for the life of the process and
// brought to the front on request; and the callback that carries a flipped
// switch to the application.
#pragma once

#include "settings/SettingsView.h"
#include "settings/SettingsWindows.h"
#include "settings/WelcomeTour.h"

#include <functional>
#include <memory>

namespace halvorin {

class PanelWindows {
public:
    static PanelWindows& shared();
    // Makes the settings window the first time; then shows it and brings it
    // to the front.
    void showSettings();
    // The settings window at its Shortcuts tab.
    void showShortcuts();
    // Makes the welcome window the first time, at the tour's first step;
    // then shows it, at the step where it was left, and brings it to the
    // front. Its last button marks the tour as done ("welcomed") and closes
    // it; closed any other way, it is shown again at the next launch.
    void showWelcome();
    // Called after every change of a switch in the settings window.
    std::function<void()> onPrefsChanged;

    // The settings window and its content, once made.
    SettingsWindow* settingsWindow() const { return m_settings.get(); }
    SettingsView* settingsView() const { return m_settingsView.get(); }
    SettingsWindow* welcomeWindow() const { return m_welcome.get(); }
    WelcomeTour* welcomeTour() const { return m_welcomeTour.get(); }

private:
    // The window goes before the content it shows.
    std::unique_ptr<SettingsView> m_settingsView;
    std::unique_ptr<SettingsWindow> m_settings;
    std::unique_ptr<WelcomeTour> m_welcomeTour;
    std::unique_ptr<SettingsWindow> m_welcome;
};

} // namespace halvorin
