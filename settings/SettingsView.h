// The settings window's content: its four tabs and the change callback that
// carries a flipped switch to the application.
#pragma once

#include "settings/GeneralTab.h"
#include "settings/RulesTab.h"
#include "settings/ShortcutsTab.h"

#include <array>
#include <functional>
#include <string_view>

namespace halvorin {

struct SettingsTab {
    std::string_view label;
    // Our own glyph drawn beside the label.
    std::string_view symbol;
};

class SettingsView {
public:
    static constexpr double kWidth = 640;
    static constexpr double kHeight = 560;
    static constexpr double kPadding = 16;
    static constexpr std::array<SettingsTab, 4> kTabs = {{{"General", "gearshape"},
                                                          {"Shortcuts", "keyboard"},
                                                          {"App Rules", "list.bullet.rectangle"},
                                                          {"About", "info.circle"}}};

    explicit SettingsView(std::function<void()> onChange) : onChange(std::move(onChange)), general(this->onChange) {}

    // Brings a tab forward (an index into kTabs), as a click on it does.
    void showTab(std::size_t index) {
        requestedTab = index;
        if (onShowTab) onShowTab(index);
    }
    // The tab last asked for by showTab(); the window shows it.
    std::size_t requestedTab = 0;
    std::function<void(std::size_t)> onShowTab;

    // Runs after any feature switch changes.
    const std::function<void()> onChange;
    GeneralTab general;
    ShortcutsTab shortcuts;
    RulesTab rules;
};

} // namespace halvorin
