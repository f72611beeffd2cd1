// The switch pill painted on the desktop: a capsule with the swap symbol and
// "Switch", which takes a click without taking the focus, hands a press that
// moves on as a drag, and is a button to assistive technologies.
#pragma once

#include "manipulation/OverlayViews.h"
#include "platform/qt/QtView.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace halvorin::views {

class SwitchPillWidget final : public QWidget {
public:
    SwitchPillWidget(std::shared_ptr<const SwitchPillLook> look, std::function<void()> press,
                     std::function<void()> drag);
    const SwitchPillLook& look() const { return *m_look; }
    // What a click and an assistive technology's press do.
    void press();
    void setOutlined(bool outlined);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::shared_ptr<const SwitchPillLook> m_look;
    std::function<void()> m_press;
    std::function<void()> m_drag;
    bool m_outlined = false;
    // Where the left button went down on the pill, until it is let go or
    // the press became a drag.
    std::optional<QPointF> m_pressedAt;
};

class QtSwitchPillView final : public qt::QtView {
public:
    QtSwitchPillView(std::shared_ptr<const SwitchPillLook> look, std::function<void()> press,
                     std::function<void()> drag)
        : QtView(new SwitchPillWidget(std::move(look), std::move(press), std::move(drag))) {}
    void setNeedsDisplay() override {
        if (widget()) widget()->update();
    }
    // Without a compositor the window takes the capsule's shape.
    QRegion outlineShape(QSize size) const override;
    void setOutlined(bool outlined) override;
};

// The capsule filling a view of `size`.
QRegion switchPillShape(QSize size);

} // namespace halvorin::views
