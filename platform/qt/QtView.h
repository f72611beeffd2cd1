// A panel's content on the desktop: one Qt widget that a panel hosts.
#pragma once

#include "platform/Panel.h"

#include <QPointer>
#include <QWidget>

namespace halvorin::qt {

// Owns its widget. A panel borrows the widget while the view is its content
// and hands it back (hidden, without a parent) when the content changes or
// the panel goes away, so one view can move between panels. Views that draw
// something subclass this and create their widget in their constructor.
class QtView : public platform::View {
public:
    explicit QtView(QWidget* widget = nullptr) { setWidget(widget); }
    ~QtView() override { delete m_widget.data(); }
    QtView(const QtView&) = delete;
    QtView& operator=(const QtView&) = delete;

    // Null for an empty view, which shows nothing.
    QWidget* widget() const { return m_widget.data(); }

protected:
    // Replaces (and deletes) the current widget.
    void setWidget(QWidget* widget) {
        if (widget == m_widget.data()) return;
        delete m_widget.data();
        m_widget = widget;
    }

private:
    QPointer<QWidget> m_widget;
};

} // namespace halvorin::qt
