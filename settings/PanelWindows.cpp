// The settings window made once and brought forward; the welcome tour (stand-in).
#include "settings/PanelWindows.h"

#include "engine/SharedInstance.h"
#include "engine/StandInTrace.h"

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

void PanelWindows::showWelcome() { recordStandIn("PanelWindows.showWelcome"); }

} // namespace halvorin
