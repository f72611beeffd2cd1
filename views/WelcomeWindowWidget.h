// The welcome window on the desktop: an ordinary window of fixed size with
// the tour's three steps, sliding from one to the next, and a bar with the
// page dots, "Back" and the primary button. It reads and acts through the
// tour's model only.
#pragma once

#include "settings/SettingsWindows.h"
#include "settings/WelcomeTour.h"
#include "views/OrdinaryWindow.h"

#include <array>
#include <memory>

class QLabel;
class QPushButton;
class QStackedWidget;
class QVariantAnimation;

namespace halvorin::views {

class PageDots;
class PermissionCardWidget;
class StepTransition;

class WelcomeWindowWidget final : public OrdinaryWindow {
public:
    explicit WelcomeWindowWidget(WelcomeTour& tour);
    ~WelcomeWindowWidget() override;

    // Shows the model's state: the step's buttons, the cards and their titles.
    void refresh();

    QStackedWidget* steps() const { return m_steps; }
    QPushButton* primaryButton() const { return m_primary; }
    QPushButton* backButton() const { return m_back; }
    // Whether the slide from one step to the next is still under way.
    bool transitioning() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* makeIntro();
    QWidget* makePermissions();
    QWidget* makeTips();
    QWidget* makeBar();
    // Slides the old step out to the leading edge and the new one in from
    // the trailing edge, both fading.
    void slide(int from, int to);

    WelcomeTour& m_tour;
    QStackedWidget* m_steps = nullptr;
    StepTransition* m_transition = nullptr;
    QVariantAnimation* m_animation = nullptr;
    PageDots* m_dots = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_primary = nullptr;
    QLabel* m_permissionsTitle = nullptr;
    std::array<PermissionCardWidget*, 3> m_cards{};
};

class QtWelcomeWindow final : public SettingsWindow {
public:
    explicit QtWelcomeWindow(WelcomeTour& tour) : m_widget(std::make_unique<WelcomeWindowWidget>(tour)) {}
    void bringForward() override { m_widget->bringForward(); }
    bool isShown() const override { return m_widget->isVisible(); }
    void close() override { m_widget->close(); }
    WelcomeWindowWidget* widget() const { return m_widget.get(); }

private:
    std::unique_ptr<WelcomeWindowWidget> m_widget;
};

} // namespace halvorin::views
