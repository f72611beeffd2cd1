// Installing, once per process, what assistive technologies are told of one
// kind of our own widgets.
#pragma once

#include <QAccessible>
#include <QObject>
#include <QString>

namespace halvorin::views {

// From its first call on, every `Widget` (and widget derived from it) is
// presented by an `Element` made from it; later calls do nothing.
template <class Widget, class Element>
void installAccessibleFactory() {
    static const bool installed = [] {
        QAccessible::installFactory([](const QString&, QObject* object) -> QAccessibleInterface* {
            if (auto* widget = dynamic_cast<Widget*>(object)) return new Element(widget);
            return nullptr;
        });
        return true;
    }();
    (void)installed;
}

} // namespace halvorin::views
