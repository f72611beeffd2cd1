// The App Rules tab painted with Qt widgets: the intro, the rules with their
// applications' icons and a delete button each, and the row that adds one.
// It reads and acts through the tab's model only.
#pragma once

#include "settings/RulesTab.h"

#include <QComboBox>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace halvorin::views {

// A combo box that lets its owner fill it afresh just before its list opens.
class RefreshingComboBox final : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> beforePopup;
    void showPopup() override;
};

class RulesTabWidget final : public QWidget {
public:
    explicit RulesTabWidget(RulesTab& tab, QWidget* parent = nullptr);
    ~RulesTabWidget() override;

    // The rules as the model has them, and the add row's choices.
    void refresh();
    // Lists the running applications afresh, keeping the one chosen even
    // when it has quit since.
    void refreshApps();

    QComboBox* appPicker() const { return m_app; }
    QComboBox* actionPicker() const { return m_action; }
    QPushButton* addButton() const { return m_add; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuildRows();

    RulesTab& m_tab;
    QWidget* m_rows = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    RefreshingComboBox* m_app = nullptr;
    QComboBox* m_action = nullptr;
    QPushButton* m_add = nullptr;
    // The label the chosen application was offered under.
    QString m_chosenLabel;
};

} // namespace halvorin::views
