// The launch placeholder painted on the desktop: a dark rounded card with
// the application's icon, the status line and a small spinner.
#pragma once

#include "picker/LaunchPlaceholder.h"
#include "platform/qt/QtView.h"

#include <QBasicTimer>
#include <QWidget>

#include <memory>

namespace halvorin::views {

class PlaceholderWidget final : public QWidget {
public:
    explicit PlaceholderWidget(std::shared_ptr<const LaunchPlaceholderLook> look);
    const LaunchPlaceholderLook& look() const { return *m_look; }
    // Starts or stops the spinner's turns as the look says, and repaints.
    void lookChanged();

protected:
    void paintEvent(QPaintEvent*) override;
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    std::shared_ptr<const LaunchPlaceholderLook> m_look;
    QBasicTimer m_spin;
    int m_step = 0;
};

class QtPlaceholderView final : public qt::QtView {
public:
    explicit QtPlaceholderView(std::shared_ptr<const LaunchPlaceholderLook> look)
        : QtView(new PlaceholderWidget(std::move(look))) {}
    void setNeedsDisplay() override {
        if (auto* w = static_cast<PlaceholderWidget*>(widget())) w->lookChanged();
    }
};

} // namespace halvorin::views
