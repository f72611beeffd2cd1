// The Shortcuts tab painted with Qt widgets: the intro, one row per
// shortcut with its field and reset button, and "Reset All to Defaults".
#pragma once

#include "settings/ShortcutsTab.h"

#include <QWidget>

#include <vector>

class QLabel;
class QScrollArea;
class QToolButton;

namespace halvorin::views {

class ShortcutField;

class ShortcutsTabWidget final : public QWidget {
public:
    explicit ShortcutsTabWidget(ShortcutsTab& tab, QWidget* parent = nullptr);
    ~ShortcutsTabWidget() override;

    // Every row shows the store as it is now.
    void refresh();
    const std::vector<ShortcutField*>& fields() const { return m_fields; }

protected:
    void showEvent(QShowEvent* event) override;
    // A field that takes the focus (Tab, a click, a screen reader's press)
    // is scrolled into view, so that what it records can be seen.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Row {
        const ShortcutRow* row = nullptr;
        ShortcutField* field = nullptr;
        QToolButton* reset = nullptr;
        // Why the keys do nothing, under the title; hidden while they work.
        QLabel* conflict = nullptr;
    };

    ShortcutsTab& m_tab;
    QScrollArea* m_scroll = nullptr;
    std::vector<Row> m_rows;
    std::vector<ShortcutField*> m_fields;
};

} // namespace halvorin::views
