// A panel's content on the desktop: one Qt widget that a panel hosts.
#pragma once

#include "platform/Panel.h"

#include <QPointer>
#include <QRegion>
#include <QSize>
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

    // Without a compositing manager nothing shows through a panel: it would
    // be an opaque card hiding whatever lies beneath. A view that can show
    // itself as an outline instead gives the region that outline covers at
    // `size` (in the widget's coordinates); the panel then shapes its window
    // to it and has the view paint the outline. Empty: the view has no
    // outline form and its panel stays a card.
    virtual QRegion outlineShape(QSize size) const {
        (void)size;
        return {};
    }
    // Whether the view paints its outline form; set by its panel.
    virtual void setOutlined(bool outlined) { (void)outlined; }
    // Where the view takes the pointer at `size` (in the widget's
    // coordinates); the rest of its panel lets clicks through to the windows
    // beneath. Empty: the whole panel takes them.
    virtual QRegion inputShape(QSize size) const {
        (void)size;
        return {};
    }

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
