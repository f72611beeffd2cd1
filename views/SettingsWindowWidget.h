// The settings window on the desktop: an ordinary top-level window of fixed
// size with the four tabs, made once and kept; closing it only hides it.
#pragma once

#include "settings/SettingsWindows.h"

#include <QPoint>
#include <QWidget>

#include <memory>
#include <optional>

class QTabWidget;

namespace halvorin::views {

class SettingsWindowWidget final : public QWidget {
public:
    explicit SettingsWindowWidget(SettingsView& view);
    QTabWidget* tabs() const { return m_tabs; }

protected:
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class QtSettingsWindow;
    // Shows the window where it was left (centred the first time) and asks
    // the window manager to activate it once it is on screen.
    void bringForward();
    void activateThroughWindowManager();

    QTabWidget* m_tabs = nullptr;
    bool m_placed = false;
    std::optional<QPoint> m_leftAt;
    bool m_activationPending = false;
};

class QtSettingsWindow final : public SettingsWindow {
public:
    explicit QtSettingsWindow(SettingsView& view) : m_widget(std::make_unique<SettingsWindowWidget>(view)) {}
    void bringForward() override { m_widget->bringForward(); }
    bool isShown() const override { return m_widget->isVisible(); }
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
};

} // namespace halvorin::views
