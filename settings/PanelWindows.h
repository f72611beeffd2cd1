// The settings and welcome windows. STAND-IN: showing them only records the
// request; the settings and welcome windows replace this.
#pragma once

#include <functional>

namespace halvorin {

class PanelWindows {
public:
    static PanelWindows& shared();
    void showSettings();
    void showWelcome();
    // Called after every change of a switch in the settings window.
    std::function<void()> onPrefsChanged;
};

} // namespace halvorin
