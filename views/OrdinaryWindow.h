// The program's ordinary top-level windows (settings, welcome): fixed in
// size, made once and kept, closing only hides them; each showing puts the
// window back where the user left it (centred the first time) and asks the
// window manager to activate it.
#pragma once

#include <QPoint>
#include <QWidget>

#include <optional>

namespace halvorin::views {

class OrdinaryWindow : public QWidget {
public:
    // `flags` beyond Qt::Window: the buttons its frame offers.
    OrdinaryWindow(const QString& title, QSize size, Qt::WindowFlags flags);
    // Shows the window where it was left (centred the first time) and asks
    // the window manager to activate it once it is on screen.
    void bringForward();
    // Showing makes a new native window after a close: it gets the title
    // alone, as the first one did.
    void setVisible(bool visible) override;

protected:
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void activateThroughWindowManager();

    bool m_placed = false;
    std::optional<QPoint> m_leftAt;
    bool m_activationPending = false;
};

} // namespace halvorin::views
