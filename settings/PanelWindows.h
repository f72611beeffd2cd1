// The program's two ordinary windows, the settings window and the welcome
// tour: each made on first use, kept for the life of the process and
// brought to the front on request; and the callback that carries a flipped
// switch to the application.
#pragma once

#include "settings/SettingsView.h"
#include "settings/SettingsWindows.h"

#include <functional>
#include <memory>

namespace halvorin {

class PanelWindows {
public:
    static PanelWindows& shared();
    // Makes the settings window the first time; then shows it and brings it
    // to the front.
    void showSettings();
    // The welcome tour. STAND-IN: showing it only records the request.
    void showWelcome();
    // Called after every change of a switch in the settings window.
    std::function<void()> onPrefsChanged;

    // The settings window and its content, once made.
    SettingsWindow* settingsWindow() const { return m_settings.get(); }
    SettingsView* settingsView() const { return m_settingsView.get(); }

private:
    // The window goes before the content it shows.
    std::unique_ptr<SettingsView> m_settingsView;
    std::unique_ptr<SettingsWindow> m_settings;
};

} // namespace halvorin
