// The settings and welcome windows, each made once and brought forward.
#include "settings/PanelWindows.h"

#include "engine/Prefs.h"
#include "engine/SharedInstance.h"
#include "platform/Platform.h"

namespace halvorin {

PanelWindows& PanelWindows::shared() { return SharedInstance<PanelWindows>::get(); }

void PanelWindows::showSettings() {
    if (!m_settings) {
        // The callback reaches whatever onPrefsChanged is set at the time of
        // the change, and nothing once the panel windows are gone.
        m_settingsView = std::make_unique<SettingsView>([] {
            auto* windows = SharedInstance<PanelWindows>::existing();
            if (windows && windows->onPrefsChanged) windows->onPrefsChanged();
        });
        m_settings = SettingsWindows::current().makeSettingsWindow(*m_settingsView);
    }
    m_settings->bringForward();
}

void PanelWindows::showShortcuts() {
    showSettings();
    for (std::size_t i = 0; i < SettingsView::kTabs.size(); ++i)
        if (SettingsView::kTabs[i].label == "Shortcuts") m_settingsView->showTab(i);
}

void PanelWindows::showWelcome() {
    if (!m_welcome) {
        m_welcomeTour = std::make_unique<WelcomeTour>([] {
            // The one place the tour is marked as done.
            platform::defaults().set(Prefs::key::kWelcomed, true);
            auto* windows = SharedInstance<PanelWindows>::existing();
            if (windows && windows->m_welcome) windows->m_welcome->close();
        });
        m_welcome = SettingsWindows::current().makeWelcomeWindow(*m_welcomeTour);
    }
    m_welcome->bringForward();
}

} // namespace halvorin
