// The picker for assistive technologies: the search field and one button per card, with their labels, hints and press
// action.
#include "views/PickerAccessibility.h"

#include "picker/PickerPresentation.h"
#include "views/AccessibleFactory.h"
#include "views/PickerView.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QWindow>

#include <map>

namespace halvorin::views {

namespace {

namespace PP = PickerPresentation;

// Presents the painted picker to assistive technologies as a dialog with virtual children that
// have no QObject of their own. PickerSheet stands for the view; it makes a PickerElement when a
// place is first asked for, registers it with Qt and keeps its id. Elements store a place, not a
// card, and read text, frame and state from the view and its model when asked. The announce
// functions fetch their element through the sheet too, so an event names the same object that a
// reader finds by walking the children.
QString qs(const std::string& text) { return QString::fromStdString(text); }

// One element of the sheet, known by its place: 0 the field, k the card at index k − 1.
class PickerElement final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    PickerElement(PickerView* view, int slot) : m_view(view), m_slot(slot) {}

    // An element can outlive its card: place 3 stands for card 2 and is valid while at least three
    // cards can be reached. When the view is destroyed the QPointer turns null and the element
    // answers false.
    bool isValid() const override { return m_view && (m_slot == 0 || card() < m_view->accessibleCardCount()); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_view.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }

    QString text(QAccessible::Text t) const override {
        if (!m_view) return {};
        if (m_slot == 0) {
            if (t == QAccessible::Name) return qs(std::string(PP::kSearchPlaceholder));
            if (t == QAccessible::Value) return qs(PP::searchValue(m_view->model()->keys().query));
            return {};
        }
        if (t == QAccessible::Name) return qs(m_view->accessibleCardLabel(card()));
        if (t == QAccessible::Description) return qs(m_view->accessibleCardHint(card()));
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        if (!m_view) return {};
        // Both frames have to be in the view's own coordinates, because mapToGlobal starts from
        // there. A card without a frame gives an empty rectangle.
        const QRectF local = m_slot == 0 ? m_view->filterFieldFrame() : m_view->cardFrame(card()).value_or(QRectF());
        return QRect(m_view->mapToGlobal(local.topLeft().toPoint()), local.size().toSize());
    }
    QAccessible::Role role() const override { return m_slot == 0 ? QAccessible::EditableText : QAccessible::Button; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (m_slot == 0) {
            s.editable = true;
            s.searchEdit = true;
            s.focusable = true;
            s.focused = m_view && m_view->isVisible();
        } else if (m_view && m_view->model()->keys().selected == card()) {
            s.selectable = true;
            s.selected = true;
        } else {
            s.selectable = true;
        }
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast picks the second base's subobject, whose address differs from this; the caller
        // turns the void pointer straight back into that type. The field gets null, which keeps
        // doAction from being reached through Qt with card −1.
        return type == QAccessible::ActionInterface && m_slot > 0 ? static_cast<QAccessibleActionInterface*>(this)
                                                                  : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction() && m_view) m_view->accessibleActivate(card());
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    int card() const { return m_slot - 1; }

    QPointer<PickerView> m_view;
    int m_slot;
};

// The sheet: the field, then the visible cards in order.
class PickerSheet final : public QAccessibleWidget {
public:
    explicit PickerSheet(PickerView* view) : QAccessibleWidget(view, QAccessible::Dialog) {}
    ~PickerSheet() override {
        // Qt owns a registered interface, and with no QObject behind an element nothing else would
        // release it when the sheet goes.
        for (const auto& [slot, id] : m_children) QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return 1 + view()->accessibleCardCount(); }
    QAccessibleInterface* child(int index) const override {
        // Tested before the lookup, since m_children can still hold places from a time with more
        // cards.
        if (index < 0 || index >= childCount()) return nullptr;
        auto found = m_children.find(index);
        if (found != m_children.end())
            if (QAccessibleInterface* known = QAccessible::accessibleInterface(found->second)) return known;
        // Registering hands ownership to Qt. If the remembered id no longer leads to an interface,
        // the new id takes its place in the map.
        auto* element = new PickerElement(view(), index);
        m_children[index] = QAccessible::registerAccessibleInterface(element);
        return element;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (const auto& [slot, id] : m_children)
            if (QAccessible::accessibleInterface(id) == child) return slot;
        return -1;
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return qs(PP::headerTitle(*view()->model()));
        return QAccessibleWidget::text(t);
    }
    // The field keeps the focus whichever card is selected.
    QAccessibleInterface* focusChild() const override { return view()->isVisible() ? child(0) : nullptr; }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.active = view()->isVisible();
        return s;
    }

private:
    PickerView* view() const { return static_cast<PickerView*>(widget()); }
    mutable std::map<int, QAccessible::Id> m_children;
};

} // namespace

void installPickerAccessibility() { installAccessibleFactory<PickerView, PickerSheet>(); }

void announceSearchFocus(PickerView& view) {
    if (!QAccessible::isActive()) return;
    QAccessibleInterface* sheet = QAccessible::queryAccessibleInterface(&view);
    QAccessibleInterface* field = sheet ? sheet->child(0) : nullptr;
    if (!field) return;
    QAccessibleEvent focus(field, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
}

void announceSelection(PickerView& view, int card) {
    // A negative card means no selection; without this test −1 + 1 would give place 0 and announce
    // the field as selected.
    if (!QAccessible::isActive() || card < 0) return;
    QAccessibleInterface* sheet = QAccessible::queryAccessibleInterface(&view);
    QAccessibleInterface* selected = sheet ? sheet->child(card + 1) : nullptr;
    if (!selected) return;
    // The event says which flag changed, while its new value is read from state(), so the model
    // has to hold the new selection before this is called.
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent event(selected, changed);
    QAccessible::updateAccessibility(&event);
    QAccessibleEvent selection(selected, QAccessible::Selection);
    QAccessible::updateAccessibility(&selection);
}

} // namespace halvorin::views
