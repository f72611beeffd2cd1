// The settings window on the desktop: an ordinary top-level window of fixed
// size with the four tabs, made once and kept; closing it only hides it.
#pragma once

#include "settings/SettingsWindows.h"
#include "views/OrdinaryWindow.h"
#include "views/WelcomeWindowWidget.h"

#include <memory>

class QTabWidget;

namespace halvorin::views {

class SettingsWindowWidget final : public OrdinaryWindow {
public:
    explicit SettingsWindowWidget(SettingsView& view);
    QTabWidget* tabs() const { return m_tabs; }

private:
    QTabWidget* m_tabs = nullptr;
};

class QtSettingsWindow final : public SettingsWindow {
public:
    explicit QtSettingsWindow(SettingsView& view) : m_widget(std::make_unique<SettingsWindowWidget>(view)) {}
    void bringForward() override { m_widget->bringForward(); }
    bool isShown() const override { return m_widget->isVisible(); }
    void close() override { m_widget->close(); }
    SettingsWindowWidget* widget() const { return m_widget.get(); }

private:
    std::unique_ptr<SettingsWindowWidget> m_widget;
};

// The factory the desktop program installs at start-up.
class QtSettingsWindows final : public SettingsWindows {
public:
    std::unique_ptr<SettingsWindow> makeSettingsWindow(SettingsView& view) override {
        return std::make_unique<QtSettingsWindow>(view);
    }
    std::unique_ptr<SettingsWindow> makeWelcomeWindow(WelcomeTour& tour) override {
        return std::make_unique<QtWelcomeWindow>(tour);
    }
};

} // namespace halvorin::views
